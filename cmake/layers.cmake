# The layers of Brantover, bottom first. Each entry is a CMake library and the
# source folder (or the one header) it is built from. A library may include
# headers of the libraries before it only, and links exactly the libraries
# whose headers it includes; the test layers_run_one_way checks both.
#
#   plot           design
#       \         /
#         tools                      run
#                                     |
#                                   report
#                                     |
#                                 filtermath
#                                     |
#                                design_data
#                                     |
#                                   shared
set(BRANTOVER_LAYERS
  brantover_shared=src/shared
  brantover_design_data=src/run/design_data.hpp
  brantover_filtermath=src/filtermath
  brantover_report=src/report
  brantover_run=src/run
  brantover_tools=src/tools
  brantover_design_lib=src/design
  brantover_plot_lib=src/plot
)

# Writes, for the check, each layer that is built with the libraries it links.
function(brantover_write_layers file)
  set(lines "")
  foreach(entry IN LISTS BRANTOVER_LAYERS)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 lib)
    list(GET parts 1 path)
    if(NOT TARGET ${lib})
      string(APPEND lines "~${lib}|${path}|\n")
      continue()
    endif()
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${lib} LINK_LIBRARIES)
    endif()
    set(own "")
    foreach(l IN LISTS links)
      if(l MATCHES "^brantover_")
        list(APPEND own ${l})
      endif()
    endforeach()
    list(JOIN own "," own)
    string(APPEND lines "${lib}|${path}|${own}\n")
  endforeach()
  file(WRITE ${file} "${lines}")
endfunction()
