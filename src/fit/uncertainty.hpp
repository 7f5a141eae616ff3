// How sure a fit is of each value it found: the standard deviations the
// measurement leaves the unknowns, from the residuals and the Jacobian at
// the solution.
#pragma once

#include <ceres/ceres.h>

#include <vector>

namespace brantover::fit {

// sigma_i = sqrt(s^2 [(J^T J)^+]_ii), s^2 the residuals' sum of squares
// over their count less the unknowns', for every parameter of `blocks` in
// turn (the cost's blocks, at the solution). A direction the measurement
// does not see has a large sigma; +infinity for all when the cost cannot be
// evaluated or there are no more residuals than unknowns.
//
// The residuals are taken at `points` frequencies in turn, the same rows at
// each. A network analyser's noise differs from point to point; what a
// model does not follow of the filter (the ends of its lines, a field it
// leaves out) runs smoothly from point to point and is not averaged away by
// more of them. Where the residuals follow their neighbours (a correlation
// rho from each point to the next, taken over every row), the points count
// as fewer, N (1 - rho) / (1 + rho), and s^2 grows by (1 + rho) / (1 - rho):
// a model's own error is not taken for knowledge of its elements.
std::vector<double> standard_deviations(const ceres::CostFunction& cost,
                                        const std::vector<const double*>& blocks,
                                        std::size_t points);

// The half-width of a 95 % interval in standard deviations: what a fit says
// of each value, and what a deviation must exceed to be named to turn.
inline constexpr double ci95_factor = 1.96;

}  // namespace brantover::fit
