# The layers enforced by the build. Each library is linked to the libraries
# it uses (cmake/layers.cmake) and has, as its include path, one folder of
# the build tree per library it reaches: a link to its own source folder
# alone. An #include of a library it does not reach finds no header whatever
# its spelling; one that reaches around the include path (a relative or
# absolute path) is caught by the check of its sources, which runs before
# its files are compiled.

set(BRANTOVER_LAYER_FOLDERS ${PROJECT_BINARY_DIR}/layers)

# A symbolic link at <link> to <target>, made anew when it points elsewhere.
function(brantover_link_to target link)
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} now)
    if(now STREQUAL target)
      return()
    endif()
    file(REMOVE ${link})
  elseif(EXISTS ${link})
    message(FATAL_ERROR "${link} is in the way of the layers' include folders: remove it")
  endif()
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

# The test support headers (tests/support), seen as "support/<file>.hpp" by
# the tests, benchmarks and fuzz targets that link brantover_test_support.
function(brantover_add_test_support)
  set(folder ${BRANTOVER_LAYER_FOLDERS}/test_support)
  brantover_link_to(${PROJECT_SOURCE_DIR}/tests/support ${folder}/support)
  add_library(brantover_test_support INTERFACE)
  target_include_directories(brantover_test_support INTERFACE ${folder})
endfunction()

# The helpers of the tests of the libraries a test program reaches through
# those it links (tests/<library>/*.hpp), seen as "<library>/<file>.hpp": a
# test of brantover-plot makes its stored reports as the tests of the tools
# do, since the plot uses the tools. A helper of a library not reached is not
# found.
function(brantover_test_helpers target)
  set(reach "")
  foreach(name IN LISTS BRANTOVER_LAYERS)
    if(BRANTOVER_LAYER_${name}_TARGET IN_LIST ARGN)
      list(APPEND reach ${BRANTOVER_LAYER_${name}_REACH})
    endif()
  endforeach()
  set(folder ${BRANTOVER_LAYER_FOLDERS}/tests_of_${target})
  set(wanted "")
  foreach(name IN LISTS reach)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/${name})
      brantover_link_to(${PROJECT_SOURCE_DIR}/tests/${name} ${folder}/${name})
      list(APPEND wanted ${folder}/${name})
    endif()
  endforeach()
  # A link left by a build whose test program reached more.
  file(GLOB links LIST_DIRECTORIES true ${folder}/*)
  foreach(link IN LISTS links)
    if(IS_SYMLINK ${link} AND NOT link IN_LIST wanted)
      file(REMOVE ${link})
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${folder})
endfunction()

# Every target of the project, in the folders added so far.
function(brantover_targets_under dir result)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    brantover_targets_under(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

# Run once every library is added: links, include folders and the checks.
function(brantover_build_layers)
  set(check_script ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
  set(check_inputs ${check_script} ${PROJECT_SOURCE_DIR}/cmake/layer_rules.cmake
                   ${PROJECT_SOURCE_DIR}/cmake/layers.cmake)
  set(layer_targets "")
  foreach(name IN LISTS BRANTOVER_LAYERS)
    list(APPEND layer_targets ${BRANTOVER_LAYER_${name}_TARGET})
  endforeach()

  brantover_undeclared_folders(${PROJECT_SOURCE_DIR} undeclared)
  if(undeclared)
    message(FATAL_ERROR "${undeclared} belongs to no library (cmake/layers.cmake)")
  endif()

  foreach(name IN LISTS BRANTOVER_LAYERS)
    set(target ${BRANTOVER_LAYER_${name}_TARGET})
    if(NOT TARGET ${target})
      continue()  # not built here: said where its package is left out
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(scope INTERFACE)
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      set(scope PUBLIC)
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()

    # The libraries it links are those it uses, named here only.
    set(uses "")
    foreach(use IN LISTS BRANTOVER_LAYER_${name}_USES)
      list(APPEND uses ${BRANTOVER_LAYER_${use}_TARGET})
    endforeach()
    foreach(link IN LISTS links)
      if(link IN_LIST layer_targets AND NOT link IN_LIST uses)
        message(FATAL_ERROR "${target} links ${link}, which ${name} does not use "
                            "(cmake/layers.cmake)")
      endif()
    endforeach()
    foreach(use IN LISTS uses)
      if(NOT TARGET ${use})
        message(FATAL_ERROR "${target} is built without ${use}, which it uses")
      endif()
    endforeach()
    target_link_libraries(${target} ${scope} ${uses})

    # Its own folder (or header), as the libraries above it see it too.
    set(folder ${BRANTOVER_LAYER_FOLDERS}/${name})
    set(sources ${BRANTOVER_LAYER_${name}_SOURCES})
    string(REGEX REPLACE "^src/" "" inside "${sources}")
    brantover_link_to(${PROJECT_SOURCE_DIR}/${sources} ${folder}/${inside})
    target_include_directories(${target} ${scope} ${folder})

    # Its sources checked before they are compiled, again when any changes
    # or a file is added to its folder.
    brantover_layer_files(${name} ${PROJECT_SOURCE_DIR} files CONFIGURE_DEPENDS)
    list(TRANSFORM files PREPEND ${PROJECT_SOURCE_DIR}/)
    set(stamp ${folder}.checked)
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DCHECK=layer -DLAYER=${name}
              -P ${check_script}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${files} ${check_inputs}
      COMMENT "Checking the includes of ${name} against its layers"
      VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}_includes)
  endforeach()

  # The tests, benchmarks and fuzz targets see the libraries their programs
  # link (and the test support headers); their sources are checked for a way
  # around that.
  set(outside tests fuzz bench)
  set(files "")
  foreach(folder IN LISTS outside)
    brantover_cxx_files(${PROJECT_SOURCE_DIR} ${folder} more CONFIGURE_DEPENDS)
    list(TRANSFORM more PREPEND ${PROJECT_SOURCE_DIR}/)
    list(APPEND files ${more})
  endforeach()
  set(stamp ${BRANTOVER_LAYER_FOLDERS}/outside.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DCHECK=outside
            "-DFOLDERS=${outside}" -P ${check_script}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${check_inputs}
    COMMENT "Checking the includes of the tests, benchmarks and fuzz targets"
    VERBATIM)
  add_custom_target(brantover_outside_includes DEPENDS ${stamp})

  brantover_targets_under(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(type ${target} TYPE)
    foreach(folder IN LISTS outside)
      set(folder ${PROJECT_SOURCE_DIR}/${folder})
      cmake_path(IS_PREFIX folder "${dir}" NORMALIZE inside)
      if(inside AND type STREQUAL "EXECUTABLE")
        add_dependencies(${target} brantover_outside_includes)
      endif()
    endforeach()
    # No target reaches the sources but through the layers' folders.
    foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(dirs ${target} ${property})
      foreach(include IN LISTS dirs)
        string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" include "${include}")
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${include}" NORMALIZE in_build)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${include}" NORMALIZE in_sources)
        if(in_sources AND NOT in_build)
          message(FATAL_ERROR "${target} has ${include} on its include path, which reaches "
                              "around the layers: it sees the libraries it links "
                              "(cmake/layer_build.cmake)")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
