// The potential at a point near a sampled side, where the side's own
// Gauss rule does not hold: the logarithmic kernel times each Lagrange
// polynomial of the side's charge, integrated piece by piece, the pieces
// halving towards the point nearest the target.
#pragma once

#include <vector>

#include "crosssection/boundary.hpp"

namespace brantover::crosssection {

// Whether the side's Gauss rule gives the potential at z to the tolerance.
bool side_rule_holds(const boundary_piece& side, point z, double tolerance);

// weights[q] such that the potential at z of the side's charge is
// sum_q weights[q] sigma(node q of the side).
void near_side_weights(const housing_green& green, const boundary_piece& side, point z,
                       double tolerance, std::vector<double>& weights);

}  // namespace brantover::crosssection
