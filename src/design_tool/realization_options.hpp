// The command line of a realization: --realize and the options that shape
// the structure, each read as the rest of brantover-design's options are.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "design_tool/design_sheet.hpp"
#include "design_tool/option_groups.hpp"
#include "realize/failure.hpp"

namespace brantover::design_tool {

// The options as read, before they are checked.
struct realization_command {
    std::string kind, rods, metal, em_mesh;  // words
    std::string openems;                     // folder
    std::string spice;                       // netlist file
    double bar_thickness = 0.0, housing_height = 0.0, theta0 = 0.0, line_impedance = 0.0,
           conductivity = 0.0, tap_wire_diameter = 0.0;
    int em_correct = 0;
    CLI::Option* realize = nullptr;
    std::vector<CLI::Option*> shaping;  // the options that need --realize alone
    CLI::Option *rods_option = nullptr, *bar_thickness_option = nullptr,
                *housing_height_option = nullptr, *theta0_option = nullptr,
                *line_impedance_option = nullptr, *metal_option = nullptr,
                *conductivity_option = nullptr, *tap_wire_option = nullptr,
                *openems_option = nullptr, *em_mesh_option = nullptr, *em_correct_option = nullptr,
                *spice_option = nullptr;
};

// The option that gives each setting of a realization, and a realization's
// failure in one line with each setting named by its option.
const char* option_of(realize::setting s);
std::string option_text(const realize::failure& why);

// Adds the options to `app` in two groups, the realization's and the full
// wave's, reading into `c`.
void add_realization_options(CLI::App& app, realization_command& c);

// What each option needs beside it, in the order they are checked: the
// shaping options --realize, --bar-thickness --rods bar, --theta0 --realize
// combline (or, without --realize, --fit: `fitting`), --openems --realize,
// --em-mesh and --em-correct --openems.
std::vector<option_need> realization_needs(const realization_command& c, bool fitting);

// After parsing, and after realization_needs is met: the request, or nothing
// without --realize; false with one line when an option does not fit
// ("--line-impedance must be from 20 to 150 ohm, not 10").
bool read_realization_options(const realization_command& c,
                              std::optional<realization_request>& request, std::string& error);

// --theta0 without --realize, for the fit's model of combline lines:
// `theta0` in degrees, 0 where it is not given (or --realize takes it);
// false with one line when it is out of the realization's range.
bool read_fit_theta0(const realization_command& c, double& theta0, std::string& error);

// "--rods round (default), --housing-height 25 mm (default: a twelfth of a
// wavelength at Fo), ...": every option as the realization took it.
std::string realization_options_text(const realized_filter& f);

}  // namespace brantover::design_tool
