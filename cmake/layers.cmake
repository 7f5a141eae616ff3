# The layers of Brantover, bottom first. Each entry is a CMake library and the
# source folder (or the one header) it is built from. A library may include
# headers of the libraries before it only, and links exactly the libraries
# whose headers it includes; the test layers_run_one_way checks both.
#
# From the top (a library uses libraries of lower rows only):
#   plot, design_tool   the companion tools' command lines and outputs
#   fullwave            the realization as a full-wave model (openEMS)
#   realize, fit        capabilities of brantover-design: realizations, the fit of a measurement
#   endfield            the field at the rods' open ends; graded grid lines
#   crosssection        the field solution of a row of rods in a housing
#   design              element values, coupled resonators, circuits
#   tools               readers of reports and Touchstone files, command lines, whole outputs
#   run                 the interactive program: driver, defaults file, dialogues
#   report              text fields, report, storage file
#   filtermath          prototype poles, resonator count, sweep
#   design_data         design_data and default_data (src/run/design_data.hpp)
#   shared              the 20-character text, kinds of filter, report contract, descriptors
set(BRANTOVER_LAYERS
  brantover_shared=src/shared
  brantover_design_data=src/run/design_data.hpp
  brantover_filtermath=src/filtermath
  brantover_report=src/report
  brantover_run=src/run
  brantover_tools=src/tools
  brantover_design=src/design
  brantover_fit=src/fit
  brantover_crosssection=src/crosssection
  brantover_endfield=src/endfield
  brantover_realize=src/realize
  brantover_fullwave=src/fullwave
  brantover_emcorrect=src/emcorrect
  brantover_design_tool=src/design_tool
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
