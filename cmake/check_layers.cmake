# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a file under src/ includes a folder its layer may not use, in
# any spelling: quotes or angle brackets, "../" paths, files in subfolders,
# Qt headers outside the desktop program. Runs in every build (before any
# library compiles) and as the test layers.IncludeOrder.
#   cmake -DSOURCE_DIR=<repo> [-DSTAMP=<file>] -P check_layers.cmake
include(${CMAKE_CURRENT_LIST_DIR}/layer_order.cmake)

set(src "${SOURCE_DIR}/src")
file(GLOB_RECURSE files LIST_DIRECTORIES false
  "${src}/*.h" "${src}/*.hh" "${src}/*.hpp" "${src}/*.hxx" "${src}/*.inc" "${src}/*.inl" "${src}/*.ipp"
  "${src}/*.c" "${src}/*.cc" "${src}/*.cpp" "${src}/*.cxx")
list(SORT files)

set(include_line "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
# Qt's own headers (<QObject>, <QtCore/...>, <qglobal.h>); a Qt module
# folder is named Qt<Module>.
set(qt_header "^(Q[A-Za-z0-9_]*|Qt[A-Za-z0-9]*/.*|q[a-z0-9_]+\\.h)$")

set(failures "")
foreach(f ${files})
  file(RELATIVE_PATH rel "${src}" "${f}")
  string(REGEX MATCH "^[^/]+" folder "${rel}")
  if(rel STREQUAL folder)
    string(APPEND failures "src/${rel}: source files live in a layer folder\n")
    continue()
  endif()
  qvl_layer_allowed(${folder} allowed)
  if(NOT allowed)
    string(APPEND failures "src/${rel}: folder '${folder}' is not in the layer order (cmake/layer_order.cmake)\n")
    continue()
  endif()
  list(FIND QVL_QT_LAYERS ${folder} qt_ok)
  get_filename_component(dir "${f}" DIRECTORY)

  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "${include_line}")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    # The compiler looks beside the including file first for quoted names,
    # then in the include roots, which are src/ and the system folders.
    set(resolved "")
    if(quote STREQUAL "\"")
      cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE beside)
      if(EXISTS "${beside}")
        set(resolved "${beside}")
      endif()
    endif()
    if(NOT resolved)
      cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY "${src}" NORMALIZE OUTPUT_VARIABLE resolved)
    endif()

    cmake_path(IS_PREFIX src "${resolved}" NORMALIZE inside)
    if(inside)
      file(RELATIVE_PATH target "${src}" "${resolved}")
      string(REGEX MATCH "^[^/]+" target_folder "${target}")
      list(FIND QVL_LAYERS "${target_folder}" known)
      if(known GREATER_EQUAL 0 OR EXISTS "${resolved}")
        list(FIND allowed "${target_folder}" pos)
        if(pos EQUAL -1)
          string(APPEND failures "src/${rel}: ${folder} may not include ${target_folder} (${line})\n")
        endif()
        continue()
      endif()
    elseif(EXISTS "${resolved}" AND NOT IS_ABSOLUTE "${name}")
      string(APPEND failures "src/${rel}: includes a file outside src/ by a relative path (${line})\n")
      continue()
    endif()
    if(qt_ok EQUAL -1 AND name MATCHES "${qt_header}")
      string(APPEND failures "src/${rel}: only the desktop program includes Qt (${line})\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Layer violations:\n${failures}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
