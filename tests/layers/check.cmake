cmake_minimum_required(VERSION 3.25)
# The check of the sources' includes (cmake/check_layers.cmake) on a small
# tree of five libraries: every spelling of an include that leaves a
# library's layers fails it, naming the file, the line and why; the tree as
# declared passes, and its picture is the one drawn here by hand. Run as
#   cmake -DSOURCE_DIR=<project> -DWORK=<folder> -P check.cmake
#
#   top          uses left and right
#   right        uses one and base
#   left   one   each use base; left uses neither one nor right
#   base         whose folder holds one.hpp, a library of its own

set(check ${SOURCE_DIR}/cmake/check_layers.cmake)
set(tree ${WORK}/tree)
set(declarations ${WORK}/layers.cmake)
file(WRITE ${declarations} "
include(${SOURCE_DIR}/cmake/layer_rules.cmake)
set(BRANTOVER_LAYERS \"\")
brantover_layer(base src/base)
brantover_layer(one src/base/one.hpp USES base)
brantover_layer(left src/left USES base)
brantover_layer(right src/right USES base one)
brantover_layer(top src/top USES left right)
")

set(picture [[
row  library  uses
  3  top      right left
  2  right    one base
  1  left     base
     one      base
  0  base]])

# The tree as declared: every library includes each library it uses.
function(write_tree)
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/src/base/base.hpp "#pragma once\n#include <vector>\n")
  file(WRITE ${tree}/src/base/base.cpp "#include \"base/base.hpp\"\n#include \"base.hpp\"\n")
  file(WRITE ${tree}/src/base/one.hpp "#pragma once\n#include \"base/base.hpp\"\n")
  file(WRITE ${tree}/src/left/left.hpp "#pragma once\n#include <base/base.hpp>\n")
  file(WRITE ${tree}/src/left/left.cpp "#include \"left/left.hpp\"\n")
  file(WRITE ${tree}/src/right/right.hpp
       "#pragma once\n#include \"base/base.hpp\"\n#include \"base/one.hpp\"\n")
  file(WRITE ${tree}/src/top/top.cpp
       "#include \"left/left.hpp\"\n#include \"right/right.hpp\"\n#include <Eigen/Dense>\n")
  file(WRITE ${tree}/tests/left/left_test.cpp "#include \"left/left.hpp\"\n#include \"fixture.hpp\"\n")
  file(WRITE ${tree}/README.md "The layers:\n\n${picture}\n\nEnd.\n")
endfunction()

set(faults "")

# Runs the check; `expected` is empty when it must pass, else a pattern its
# message must match.
function(expect what check_args expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DDECLARATIONS=${declarations}
                          ${check_args} -P ${check}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # The message as one line, whatever CMake wraps.
  string(REGEX REPLACE "[ \n]+" " " said "${out} ${err}")
  if(expected STREQUAL "" AND failed)
    list(APPEND faults "${what}: fails on a tree as declared: ${said}")
  elseif(NOT expected STREQUAL "" AND NOT failed)
    list(APPEND faults "${what}: passes")
  elseif(NOT expected STREQUAL "" AND NOT said MATCHES "${expected}")
    list(APPEND faults "${what}: says\n    ${said}\n  not\n    ${expected}")
  endif()
  set(faults "${faults}" PARENT_SCOPE)
  set(said "${said}" PARENT_SCOPE)
endfunction()

set(all "-DCHECK=all;-DFOLDERS=tests;-DDOCS=README.md")

# As declared, each library and the whole tree pass, and the picture printed
# is the one above.
write_tree()
foreach(layer base one left right top)
  expect("${layer} as declared" "-DCHECK=layer;-DLAYER=${layer}" "")
endforeach()
expect("the tree as declared" "${all}" "")
string(REGEX REPLACE "[ \n]+" " " picture_line "${picture}")
string(FIND "${said}" "${picture_line}" at)
if(at EQUAL -1)
  list(APPEND faults "the picture printed is not the one drawn:\n${said}")
endif()

# One line added to a file of left (after a first line, so that the line
# number counts), each a way of including what left may not.
#   what it is             the line                                   the message
set(wrong_includes
  "above, <>"              "#include <top/top.hpp>"                   "left.cpp:2: includes top/top.hpp: top is a layer above left"
  "above, quotes"          "#include \"top/top.hpp\""                 "left.cpp:2: includes top/top.hpp: top is a layer above left"
  "above, indented"        "    #include \"top/top.hpp\""             "left.cpp:2: includes top/top.hpp: top is a layer above left"
  "above, tabs"            "\t#\tinclude\t<top/top.hpp>"              "left.cpp:2: includes top/top.hpp: top is a layer above left"
  "above, comments, %:"    "/* x */ %: /**/ include /* y */ \"top/top.hpp\"" "left.cpp:2: includes top/top.hpp: top is a layer above left"
  "above, include_next"    "#include_next <top/top.hpp>"              "left.cpp:2: includes top/top.hpp: top is a layer above left"
  "beside"                 "#include \"right/right.hpp\""             "left.cpp:2: includes right/right.hpp: right and left are independent"
  "beside, one header"     "#include <base/one.hpp>"                  "left.cpp:2: includes base/one.hpp: one and left are independent"
  "../ from the folder"    "#include \"../top/top.hpp\""              "left.cpp:2: includes ../top/top.hpp by a path out of its folder"
  "../ inside a name"      "#include <left/../right/right.hpp>"       "left.cpp:2: includes left/../right/right.hpp by a path out of its folder"
  "absolute"               "#include \"${tree}/src/top/x.hpp\""       "left.cpp:2: includes /.*/src/top/x.hpp by an absolute path"
  "a macro"                "#include RIGHT_HEADER"                    "left.cpp:2: #include RIGHT_HEADER names no header"
  "a folder of no library" "#include \"stray/stray.hpp\""             "left.cpp:2: includes stray/stray.hpp, but src/stray belongs to no library"
)
file(MAKE_DIRECTORY ${tree}/src/stray)
list(LENGTH wrong_includes count)
math(EXPR last "${count} - 1")
foreach(k RANGE 0 ${last} 3)
  math(EXPR k1 "${k} + 1")
  math(EXPR k2 "${k} + 2")
  list(GET wrong_includes ${k} what)
  list(GET wrong_includes ${k1} line)
  list(GET wrong_includes ${k2} expected)
  write_tree()
  file(MAKE_DIRECTORY ${tree}/src/stray)
  file(APPEND ${tree}/src/left/left.cpp "${line}\n")
  expect("left, ${what}" "-DCHECK=layer;-DLAYER=left" "src/left/${expected}")
endforeach()

# A directive continued on the next line (a backslash ends a list's item,
# so it is not in the table).
write_tree()
file(APPEND ${tree}/src/left/left.cpp "#include \\\n  \"right/right.hpp\"\n")
expect("left, continued" "-DCHECK=layer;-DLAYER=left"
       "src/left/left.cpp:2: #include \\(continued\\) names no header")

# A fragment in a subfolder of a library is one of its files too.
write_tree()
file(WRITE ${tree}/src/left/detail/rows.inc "#pragma once\n#include \"right/right.hpp\"\n")
expect("left, a fragment in a subfolder" "-DCHECK=layer;-DLAYER=left"
       "src/left/detail/rows.inc:2: includes right/right.hpp: right and left are independent")

# A library includes one below it that it reaches only through others.
write_tree()
file(APPEND ${tree}/src/top/top.cpp "#include \"base/base.hpp\"\n")
expect("top, a library reached through others" "-DCHECK=layer;-DLAYER=top"
       "top.cpp:4: includes base/base.hpp: top uses base only through other libraries")
# The one-header library includes its folder's other header, below it: one
# uses base, so that is as declared; the other way round is not.
write_tree()
file(APPEND ${tree}/src/base/base.hpp "#include \"one.hpp\"\n")
expect("base, a header of its folder above it" "-DCHECK=layer;-DLAYER=base"
       "base.hpp:3: includes one.hpp: one is a layer above base")
# The failure says what the library may use.
expect("the failure's last word" "-DCHECK=layer;-DLAYER=base"
       "base may include its own headers and those of no other library")

# Tests see what their programs link, but do not reach around.
write_tree()
file(APPEND ${tree}/tests/left/left_test.cpp "#include \"../../src/top/top.hpp\"\n")
expect("a test by ../" "-DCHECK=outside;-DFOLDERS=tests"
       "tests/left/left_test.cpp:3: includes ../../src/top/top.hpp by a path out of its folder")

# What only the whole check sees.
write_tree()
file(WRITE ${tree}/src/right/right.hpp "#pragma once\n#include \"base/one.hpp\"\n")
expect("a use no longer included" "${all}"
       "right names base among its uses but includes none of its headers")
write_tree()
file(MAKE_DIRECTORY ${tree}/src/stray)
expect("a folder of no library" "${all}" "src/stray belongs to no library")
write_tree()
file(WRITE ${tree}/README.md "The layers: top, left and right, base.\n")
expect("a README without the picture" "${all}"
       "README.md does not show the picture of the layers as declared")

# A declaration naming a library above it (or none) is refused.
file(APPEND ${declarations} "brantover_layer(bottom src/bottom USES nothing)\n")
write_tree()
expect("a use declared before its library" "-DCHECK=layer;-DLAYER=top"
       "bottom uses nothing, which is not declared before it")

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
