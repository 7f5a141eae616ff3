// What an engineer chooses for a combline or interdigital realization, with
// the defaults the realization takes where nothing is chosen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <Eigen/Dense>

#include "crosssection/cross_section.hpp"
#include "realize/failure.hpp"

namespace brantover::realize {

enum class realization_kind : std::uint8_t { combline, interdigital };
enum class metal : std::uint8_t { copper, silver, aluminium, brass };

// What a full-wave model of the filter holds beyond the lines and the ends'
// own field, as found from its response (src/emcorrect): a Maxwell matrix
// (F) added to the open ends' fringing, and an inductance (H) added to each
// tap's junction. Counted in as the ends are, so that the corrections tune
// it out. Empty: none.
struct model_correction {
    Eigen::MatrixXd end_capacitance;  // n x n, or empty
    std::array<double, 2> junction{};
};

// Lengths in mm; what is not given takes the default for the filter.
struct realize_options {
    realization_kind kind = realization_kind::combline;
    crosssection::rod_shape rods = crosssection::rod_shape::round;  // --rods
    std::optional<double> bar_thickness;  // --bar-thickness; default housing height / 5
    std::optional<double>
        housing_height;              // --housing-height; default a twelfth of a wavelength at Fo
    double theta0 = 45.0;            // --theta0, degrees: combline resonator length at Fo
    double line_impedance = 70.0;    // --line-impedance, ohm: a rod alone, the others grounded
    metal material = metal::copper;  // --metal
    std::optional<double> conductivity;       // --conductivity, S/m; default that of the metal
    std::optional<double> tap_wire_diameter;  // --tap-wire-diameter, mm; default_tap_wire
    model_correction correction;              // --em-correct's
};

// The values a realization of a filter at Fo MHz takes: the defaults filled
// in (interdigital resonators are a quarter wavelength: theta0 90).
struct resolved_options {
    realization_kind kind = realization_kind::combline;
    crosssection::rod_shape rods = crosssection::rod_shape::round;
    double bar_thickness = 0.0;      // mm; 0 for round rods
    double housing_height = 0.0;     // mm
    double theta0 = 0.0;             // degrees
    double line_impedance = 0.0;     // ohm
    double conductivity = 0.0;       // S/m
    double tap_wire_diameter = 0.0;  // mm
    model_correction correction;
};

// The centre pin of an SMA connector, mm.
inline constexpr double sma_pin_diameter = 1.27;

// The tap wire's default for a housing of inner height b (mm): an SMA pin
// where it is from a 40th to a 5th of b (at the default height, Fo from
// about 0.5 to 4 GHz), beyond that the nearer of the two fractions of b to
// three digits: a filter far below or above that band is then one within it
// scaled, its tap wire with the housing as its rods are.
double default_tap_wire(double housing_height);

// The conductivities a realization takes, S/m: from below stainless steel's
// and Invar's (some 1.4e6 and 1.2e6), the poorest metals a filter is made
// of, to above silver's (6.2e7).
inline constexpr double least_conductivity = 1e6, most_conductivity = 1e8;

// Room-temperature conductivity of the metal, S/m (Pozar, Microwave
// Engineering, appendix F).
double metal_conductivity(metal m);
const char* metal_name(metal m);
const char* kind_name(realization_kind k);

// The ranges that hold whatever the filter: each length given positive and
// finite, a combline's theta0 from 20 to 75 degrees, the line impedance from
// 20 to 150 ohm, the conductivity from 1e6 to 1e8 S/m. False with one line
// naming the setting ("<theta0> must be from 20 to 75 degrees, not 80").
bool check_options(const realize_options& o, failure& error);

// Fills in the defaults for a filter at Fo, or says in one line which setting
// is out of range or does not fit ("<housing height> 80 mm is a quarter
// wavelength or more at Fo; ..."). The housing is at least 50 skin depths
// of the metal at Fo high; a tap wire or a bar is from a thousandth of the
// housing height up: the fields of the ends are solved on grids graded down
// to them.
bool resolve_options(const realize_options& o, double f0_mhz, resolved_options& r, failure& error);

}  // namespace brantover::realize
