// What the coupled lines leave out at the ends of a realized filter, from
// its dimensions, so that the corrections count it in:
//  - the open ends' fringing: the electrostatic field of each open end, the
//    gap to the wall it faces and, where a loading capacitance is, its
//    column across the gap (endfield);
//  - the gap's inductance: the loading capacitance spans the gap as a
//    column of the rod's face, and its current flows through the gap as the
//    rods' currents do along the lines, so the gap adds the lines' own
//    inductance per length (L = mu0 eps0 C^-1) times its length, and each
//    column the inductance of a current spread evenly over the rod's face
//    instead of over its surface, (mu0 / 2 pi) ln(r / GMD): mu0 / 8 pi per
//    length for a round rod;
//  - interdigital rods' offset: each rod's open end is the gap from the wall
//    it faces, so over the gap at each wall only the rods shorted to it
//    stand, a row of their own (its cross-section solved alone);
//  - the tap wires: each a line from the port in the side wall to its rod
//    at y = b / 2, z = h, of the impedance of a round wire of the tap wire's
//    diameter in the cross-section it runs through (the housing's end walls
//    and covers around it), and the junction's inductance where it meets
//    the rod (endfield).
#pragma once

#include <array>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "crosssection/cross_section.hpp"
#include "realize/geometry_fit.hpp"
#include "realize/realize_options.hpp"
#include "realize/tem_model.hpp"

namespace brantover::realize {

// The open ends stand a quarter of the housing height from the wall they
// face: the housing is L = l + b / 4 long.
inline double open_end_gap(double housing_height) { return housing_height / 4.0; }

// The tap wires' lengths, from the side walls x = 0 and x = W to the near
// faces of the first and last rods, in the cross-section's unit.
std::array<double, 2> tap_wire_lengths(const crosssection::cross_section& s);

struct end_effects {
    bool counted = false;                   // false: the lines alone
    Eigen::MatrixXd end_capacitance;        // F, Maxwell matrix at the open ends
    double gap = 0.0;                       // m, open end to wall
    std::vector<double> column_inductance;  // H per rod: the even spread's own, over the gap
    std::array<tap_wire, 2> wires;
    // Interdigital: per wall, the Maxwell matrix (F/m) of the rods shorted
    // to it alone, zero rows and columns for the others; empty for combline.
    std::array<Eigen::MatrixXd, 2> alone;
};

// The dimensions of a state the effects are found from.
struct end_geometry {
    rod_row row;
    double length = 0.0;          // rod length, m
    std::vector<int> short_end;   // per rod
    std::vector<double> loading;  // F per rod; a positive one fills its gap
    std::array<double, 2> tap{};  // m from the shorted end, rods 1 and n
    // Interdigital: the rods' offset counted (each wall's row solved alone).
    bool offset = true;
};

// False with a one-line reason when a tap wire does not fit where the tap
// is (naming --tap-wire-diameter), or when the field of an open end or a
// junction is not solved (what its solver reached).
bool find_end_effects(const resolved_options& o, const end_geometry& g, end_effects& e,
                      failure& error);

// The gaps' inductance matrix (H) for lines of capacitance matrix `c` (F/m).
Eigen::MatrixXd gap_inductance(const end_effects& e, const Eigen::MatrixXd& c);

}  // namespace brantover::realize
