cmake_minimum_required(VERSION 3.25)
# Checks the #include directives of the sources against the libraries'
# declared uses (cmake/layers.cmake). Run as
#   cmake -DSOURCE_DIR=<tree> -DCHECK=<what> [...] -P check_layers.cmake
# where <what> is
#   layer    -DLAYER=<name>: the files of one library (the build runs this
#            before compiling it);
#   outside  -DFOLDERS=<folders>: files of no library (tests, benchmarks,
#            fuzz targets), which must not reach around the include path;
#   all      -DFOLDERS=<folders> -DDOCS=<files>: every library, the files of
#            the folders, that every source folder is a library, that each
#            library includes every library it names, and that the documents
#            show the picture of the layers, which it prints.
# DECLARATIONS names another file of declarations (default cmake/layers.cmake).
if(NOT DECLARATIONS)
  set(DECLARATIONS ${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
endif()
include(${DECLARATIONS})

set(faults "")

if(CHECK STREQUAL "layer" OR CHECK STREQUAL "all")
  if(CHECK STREQUAL "layer")
    set(layers ${LAYER})
  else()
    set(layers ${BRANTOVER_LAYERS})
  endif()
  foreach(layer IN LISTS layers)
    if(NOT layer IN_LIST BRANTOVER_LAYERS)
      message(FATAL_ERROR "no library ${layer} is declared in ${DECLARATIONS}")
    endif()
    brantover_check_layer(${layer} ${SOURCE_DIR} layer_faults used)
    list(APPEND faults ${layer_faults})
    if(CHECK STREQUAL "all")
      foreach(use IN LISTS BRANTOVER_LAYER_${layer}_USES)
        if(NOT use IN_LIST used)
          string(CONCAT fault "${layer} names ${use} among its uses but includes none of its "
                              "headers: take it out of its uses")
          list(APPEND faults "${fault}")
        endif()
      endforeach()
    endif()
  endforeach()
endif()

if(CHECK STREQUAL "outside" OR CHECK STREQUAL "all")
  foreach(folder IN LISTS FOLDERS)
    brantover_cxx_files(${SOURCE_DIR} ${folder} files)
    foreach(rel IN LISTS files)
      brantover_check_file(${rel} "" ${SOURCE_DIR} file_faults used)
      list(APPEND faults ${file_faults})
    endforeach()
  endforeach()
endif()

if(CHECK STREQUAL "all")
  brantover_undeclared_folders(${SOURCE_DIR} undeclared)
  foreach(folder IN LISTS undeclared)
    list(APPEND faults "${folder} belongs to no library (cmake/layers.cmake)")
  endforeach()

  brantover_layer_picture(picture)
  list(JOIN picture "\n" plain)
  list(JOIN picture "\n#   " commented)
  foreach(doc IN LISTS DOCS)
    file(READ ${SOURCE_DIR}/${doc} text)
    string(FIND "${text}" "${plain}\n" at_plain)
    string(FIND "${text}" "#   ${commented}\n" at_commented)
    if(at_plain EQUAL -1 AND at_commented EQUAL -1)
      list(APPEND faults "${doc} does not show the picture of the layers as declared")
    endif()
  endforeach()
  list(JOIN picture "\n  " shown)
  message(STATUS "The layers:\n  ${shown}")
endif()

if(faults)
  list(JOIN faults "\n  " text)
  if(CHECK STREQUAL "layer")
    set(uses ${BRANTOVER_LAYER_${LAYER}_USES})
    if(NOT uses)
      set(uses "no other library")
    endif()
    list(JOIN uses ", " uses)
    string(APPEND text "\n${LAYER} may include its own headers and those of ${uses} "
                       "(${DECLARATIONS})")
  endif()
  message(FATAL_ERROR "the layers do not run one way:\n  ${text}")
endif()
