// A round rod on a rectilinear grid is the staircase of the grid's nodes it
// holds, thinner than the rod: its line holds less charge than the rod's,
// and every field solved on it is that of a thinner rod (by about half a
// cell). A rod is therefore drawn on a grid with the diameter whose
// staircase holds the rod's own capacitance per unit length.
#pragma once

#include <functional>
#include <vector>

namespace brantover::endfield {

// The per-length capacitance / eps0 of each rod's staircase (the Maxwell
// diagonal of the lines on the grid), with the rods drawn at `drawn`.
using staircase_capacitance = std::function<std::vector<double>(const std::vector<double>& drawn)>;

// The diameters, from `drawn` on, at which `capacitance` comes to `target`
// within `tolerance` (relative) for every rod; the best of `trials` when the
// staircase's steps do not allow that (on a coarse grid a step is larger
// than the tolerance).
std::vector<double> matched_diameters(const staircase_capacitance& capacitance,
                                      const std::vector<double>& target, std::vector<double> drawn,
                                      double tolerance, int trials = 16);

}  // namespace brantover::endfield
