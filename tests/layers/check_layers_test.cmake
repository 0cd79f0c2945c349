# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the include-layer check over small scratch trees: each case adds one
# file to a clean tree and says whether the check must pass or name it.
#   cmake -DCHECKER=<check_layers.cmake> -P check_layers_test.cmake
# The trees go under $TMPDIR (else /tmp) and are removed afterwards.

# case name | file under src/ | its content | expected: "ok" or a text the failure shows
set(cases
  "quoted later layer|net/a.cpp|#include \"crawl/crawl_host.h\"|net may not include crawl"
  "dot-dot path|net/a.cpp|#include \"../crawl/crawl_host.h\"|net may not include crawl"
  "angle brackets|net/a.cpp|#include <crawl/crawl_host.h>|net may not include crawl"
  "spaced directive|net/a.cpp|  #  include<crawl/crawl_host.h>|net may not include crawl"
  "subfolder|net/tls/a.h|#include \"../../crawl/crawl_host.h\"|net may not include crawl"
  "Qt in an engine subfolder|net/tls/a.h|#include <QObject>|only the desktop program includes Qt"
  "Qt module path|pages/a.h|#include <QtCore/QString>|only the desktop program includes Qt"
  "Qt in cli|cli/a.cpp|#include <QString>|only the desktop program includes Qt"
  "cli beside ui|ui/a.cpp|#include \"cli/cli.h\"|ui may not include cli"
  "escape from src|net/a.cpp|#include \"../../outside.h\"|outside src/"
  "unknown folder|extra/a.cpp|#include <vector>|not in the layer order"
  "lower layer|crawl/a.cpp|#include \"net/http.h\"|ok"
  "lower layer by dot-dot|crawl/sub/a.cpp|#include \"../../net/http.h\"|ok"
  "own folder beside|net/tls/a.cpp|#include \"a.h\"|ok"
  "system headers|common/a.cpp|#include <queue>\n#include <sys/queue.h>|ok"
  "commented out|net/a.cpp|// #include \"crawl/crawl_host.h\"|ok"
  "Qt in the desktop program|ui/a.cpp|#include <QObject>\n#include \"crawl/crawl_host.h\"|ok"
  "app uses ui|app/a.cpp|#include \"ui/window.h\"|ok")

if(DEFINED ENV{TMPDIR} AND NOT "$ENV{TMPDIR}" STREQUAL "")
  set(temp_base "$ENV{TMPDIR}")
else()
  set(temp_base "/tmp")
endif()
string(RANDOM LENGTH 12 suffix)
set(WORK_DIR "${temp_base}/qvl-layer-cases-${suffix}")

set(failures "")
set(index 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  list(GET parts 2 content)
  list(GET parts 3 expected)
  string(REPLACE "\\n" "\n" content "${content}")

  math(EXPR index "${index} + 1")
  set(root "${WORK_DIR}/case${index}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/outside.h" "")
  file(WRITE "${root}/src/crawl/crawl_host.h" "#pragma once\n")
  file(WRITE "${root}/src/net/http.h" "#pragma once\n")
  file(WRITE "${root}/src/cli/cli.h" "#pragma once\n")
  file(WRITE "${root}/src/ui/window.h" "#pragma once\n")
  file(WRITE "${root}/src/${path}" "${content}\n")

  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -P ${CHECKER}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "ok")
    if(NOT code EQUAL 0)
      string(APPEND failures "${name}: expected to pass, got:\n${out}\n")
    endif()
  else()
    string(FIND "${out}" "${expected}" found)
    string(FIND "${out}" "src/${path}" named)
    if(code EQUAL 0 OR found EQUAL -1 OR named EQUAL -1)
      string(APPEND failures "${name}: expected a failure naming src/${path} with '${expected}', got (${code}):\n${out}\n")
    endif()
  endif()
  file(REMOVE_RECURSE "${root}")
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
