# SPDX-License-Identifier: GPL-3.0-or-later
# The source folders from the bottom layer up. A folder may use itself and
# the folders listed in its allowed set; everything else is a layer fault.
set(QVL_ENGINE_LAYERS common platform url project net pages render crawl)
set(QVL_LAYERS ${QVL_ENGINE_LAYERS} cli ui app)
# Only the desktop program talks to Qt.
set(QVL_QT_LAYERS ui app)

# Sets <out> to the folders <folder> may include or link, itself included.
# The engine is a strict stack; cli and ui are siblings on top of it, and
# app assembles the desktop program from ui.
function(qvl_layer_allowed folder out)
  list(FIND QVL_ENGINE_LAYERS ${folder} pos)
  if(pos GREATER_EQUAL 0)
    math(EXPR count "${pos} + 1")
    list(SUBLIST QVL_ENGINE_LAYERS 0 ${count} allowed)
  elseif(folder STREQUAL "cli" OR folder STREQUAL "ui")
    set(allowed ${QVL_ENGINE_LAYERS} ${folder})
  elseif(folder STREQUAL "app")
    set(allowed ${QVL_ENGINE_LAYERS} ui app)
  else()
    set(allowed "")
  endif()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()
