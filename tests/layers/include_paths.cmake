cmake_minimum_required(VERSION 3.25)
# A library's include path holds the headers of the libraries it reaches and
# no others; a test program's, those of the libraries it links, the test
# support headers and the helpers of the tests of the libraries it reaches.
# Each header below is included, alone, with the include path the build
# gives the library or program. Run as
#   cmake -DCOMPILER=<c++> -DWORK=<folder> -DINCLUDES_<name>=<its include path>... -P include_paths.cmake

#           program      header                           what it does with it
set(cases
  "fit          design/prototype.hpp             sees"
  "fit          realize/physics.hpp              misses"  # independent of fit
  "fit          tools/inert_text.hpp             misses"  # independent of fit
  "fit          design_tool/design_sheet.hpp     misses"  # above fit
  "filtermath   run/design_data.hpp              sees"    # one header of src/run
  "filtermath   run/defaults.hpp                 misses"  # the rest of src/run is above it
  "tools        shared/text20.hpp                sees"
  "tools        report/text_fields.hpp           misses"  # independent of tools
  "crosssection shared/text20.hpp                misses"  # it uses no library
  "design_tool  realize/physics.hpp              sees"    # through realize
  "design_tool  run/defaults.hpp                 misses"  # not reached
  "plot_tests   tools/small_reports.hpp          sees"    # the tools' test helpers
  "plot_tests   support/files.hpp                sees"
  "fit_tests    support/files.hpp                sees"
  "fit_tests    tools/small_reports.hpp          misses"  # fit does not reach the tools
  "fit_tests    realize/physics.hpp              misses"
)

file(MAKE_DIRECTORY ${WORK})
set(faults "")
set(tried 0)
foreach(case IN LISTS cases)
  string(REGEX MATCHALL "[^ ]+" words "${case}")
  list(GET words 0 library)
  list(GET words 1 header)
  list(GET words 2 expected)
  if(NOT DEFINED INCLUDES_${library})
    continue()  # not built here
  endif()
  set(flags "")
  foreach(folder IN LISTS INCLUDES_${library})
    list(APPEND flags -I${folder})
  endforeach()
  string(MAKE_C_IDENTIFIER "${library}_${header}" probe)
  file(WRITE ${WORK}/${probe}.cpp "#include <${header}>\n")
  execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} ${WORK}/${probe}.cpp
                  RESULT_VARIABLE failed ERROR_VARIABLE errors OUTPUT_QUIET)
  math(EXPR tried "${tried} + 1")
  if(expected STREQUAL "sees" AND failed)
    list(APPEND faults "${library} does not compile with ${header}:\n${errors}")
  elseif(expected STREQUAL "misses" AND NOT failed)
    list(APPEND faults "${library} finds ${header}, a header of a library it does not reach")
  elseif(expected STREQUAL "misses" AND NOT errors MATCHES "${header}: No such file")
    list(APPEND faults "${library} fails on ${header} otherwise than by not finding it:\n${errors}")
  endif()
endforeach()

if(tried EQUAL 0)
  message(FATAL_ERROR "no library of the cases is built")
endif()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${tried} includes found or missed as the layers say")
