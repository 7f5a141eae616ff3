// The field at the rods' open ends, which the lines' cross-section leaves
// out: each open end faces the end wall across a gap, and where a loading
// capacitance is, it fills that gap as a column of the rod's own face (a
// capacitor spread over the gap, as a lumped element across it is in a
// full-wave model), whose potential falls evenly from the rod's to the
// wall's.
//
// What the ends add to the uniform lines is found as the difference of two
// electrostatic solutions on the same grid: the end region in three
// dimensions (the wall, the gap with its column, and the rods for a housing
// height beyond their ends, where the field is the lines' own again) less
// the cross-section's per-unit-length solution times that length. A round
// rod is drawn on each grid with the diameter whose staircase holds the
// rod's own capacitance per unit length (the row's cross-section): the rod
// as built would be the thinner staircase, its end's field with it.
#pragma once

#include <vector>

#include <Eigen/Dense>

#include "crosssection/cross_section.hpp"

namespace brantover::endfield {

struct open_ends {
    crosssection::cross_section row;  // the rods across the housing
    double rod_length = 0.0;          // l, every rod
    double housing_length = 0.0;      // L
    std::vector<int> short_end;       // per rod: 0 shorted at z = 0, 1 at z = L
    std::vector<bool> column;         // per rod: a loading capacitance fills its gap
};

// The capacitance the open ends add, as a Maxwell matrix divided by eps0 in
// the row's length unit: entry (j, i) is the charge on rod j (a column's
// charge counted at the share that reaches its rod's open end) for 1 V on
// rod i, every other rod at 0 V, less what the rods' lines of the
// cross-section hold. Entries between rods whose open ends face different
// walls are 0 (they share no end). `cells` is the number of grid cells
// across the thinnest rod near its end: round rods come within about 1 % of
// finer grids at 10, bars within a few per cent.
Eigen::MatrixXd open_end_capacitance(const open_ends& e, int cells = 10);

}  // namespace brantover::endfield
