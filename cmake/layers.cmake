# The libraries of Brantover and the libraries each uses: a partial order,
# not one line. A library includes headers of its own and of the libraries it
# uses only; the build gives it an include path of just their folders (and,
# through them, of the libraries they use), and checks every #include of its
# sources before compiling them (cmake/check_layers.cmake). Two libraries
# neither of which reaches the other through its uses are independent (fit
# and realize, tools and report): neither may include the other.
#
# The picture (the test layers_run_one_way keeps it, and docs/developers.md's,
# true to the declarations below): a library is one row above the highest it
# uses.
#
#   row  library       uses
#     6  design_tool   emcorrect fullwave spice structurefit fit realize design tools crosscoupled shared
#     5  emcorrect     realize design
#        fullwave      realize design endfield tools crosssection shared
#        spice         realize shared
#        structurefit  fit realize design
#     4  fit           design crosscoupled shared
#        realize       design endfield crosssection shared
#        run           report filtermath design_data shared
#     3  design        filtermath shared
#        report        filtermath design_data shared
#     2  filtermath    design_data shared
#        plot          tools shared
#     1  design_data   shared
#        endfield      crosssection
#        tools         shared
#     0  crosscoupled
#        crosssection
#        shared
#
include(${CMAKE_CURRENT_LIST_DIR}/layer_rules.cmake)

set(BRANTOVER_LAYERS "")
# The 20-character text, kinds of filter and their codes, the report's column
# and text contract, owned descriptors, files put in place whole.
brantover_layer(shared src/shared)
# The values of one filter and its analysis (header only).
brantover_layer(design_data src/run/design_data.hpp USES shared)
# Prototype poles, resonator count, band values, the response sweep.
brantover_layer(filtermath src/filtermath USES shared design_data)
# Text fields, the console, the report and the storage file.
brantover_layer(report src/report USES shared design_data filtermath)
# brantover itself: the driver, the defaults file, the dialogues.
brantover_layer(run src/run USES shared design_data filtermath report)
# What the companion tools share: readers of reports and Touchstone files,
# command lines, whole-or-nothing output files.
brantover_layer(tools src/tools USES shared)
# brantover-plot: pictures and CSV of stored reports.
brantover_layer(plot src/plot TARGET brantover_plot_lib USES shared tools)
# Element values, coupled resonators and bandstop design data, circuits.
brantover_layer(design src/design USES shared filtermath)
# Filters with transmission zeros: the coupling matrix and its response.
brantover_layer(crosscoupled src/crosscoupled)
# A design fitted to a measurement of the built filter.
brantover_layer(fit src/fit USES shared design crosscoupled)
# The field solution of a row of rods in a housing.
brantover_layer(crosssection src/crosssection)
# The field at the rods' open ends; graded grid lines.
brantover_layer(endfield src/endfield USES crosssection)
# Combline and interdigital realizations.
brantover_layer(realize src/realize USES shared crosssection endfield design)
# The realization as a full-wave model for openEMS.
brantover_layer(fullwave src/fullwave USES shared tools design crosssection endfield realize)
# Corrections from the full-wave model's response.
brantover_layer(emcorrect src/emcorrect USES design realize)
# The realization as an ngspice netlist.
brantover_layer(spice src/spice USES shared realize)
# The realized structure's TEM model fitted to a measurement: the
# screws, gaps and taps of the built filter.
brantover_layer(structurefit src/structurefit USES design fit realize)
# brantover-design's command line and outputs.
brantover_layer(design_tool src/design_tool
                USES shared tools design crosscoupled fit realize fullwave emcorrect spice
                     structurefit)
