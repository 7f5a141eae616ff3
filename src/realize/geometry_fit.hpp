// Dimensions of the row of rods whose solved capacitance matrix has the
// diagonal and the neighbours' couplings the design asks for.
//
// Unknowns: each rod's diameter (bar: width) and the centre spacing of each
// neighbour pair; the end rods stand as far from their side walls as from
// the covers (centre b / 2 from the wall for round rods). Newton's method,
// its Jacobian from the solution's surface charge (how C moves with each
// dimension), usually settles in a few field solutions (measured:
// docs/measured-figures.md).
#pragma once

#include <string>
#include <vector>

#include "crosssection/cross_section.hpp"
#include "realize/realize_options.hpp"

namespace brantover::realize {

struct rod_row {
    std::vector<double> size;     // m
    std::vector<double> spacing;  // centre to centre, m
};

// The cross-section of a row (metres).
crosssection::cross_section layout(const resolved_options& o, const rod_row& row);

// How a fit of the rods ends: fitted, with a dimension that does not fit
// in the housing, or stalled (Newton's method stopped short of its
// tolerance: a failure of the solver, which shows nothing about the housing).
enum class fit_failure { none, rod_too_large, bar_too_narrow, rods_touch, stalled };

struct fit_result {
    fit_failure failure = fit_failure::none;
    int rod = 0;  // the rod (or the first of the pair) that does not fit, or is furthest off
    // Stalled: the field solutions made, and where the last one stands: the
    // entry furthest from its target (a coupling of rods rod and rod + 1, or
    // rod's own capacitance) and by how much, relative to its target.
    int solutions = 0;
    bool coupling_off = false;
    double off = 0.0;
    crosssection::field_solution solution;  // of the fitted row, with derivatives
    // dC/dm_k: how the whole capacitance matrix moves with the k-th
    // neighbour coupling target when the rods are refitted to it.
    std::vector<Eigen::MatrixXd> sensitivity;
    // How the rods follow the targets: column k is d(sizes, spacings)/dm_k.
    Eigen::MatrixXd row_sensitivity;
};

// Starts from `row` when it has the right sizes, otherwise from closed-form
// estimates, and leaves the fitted row in it.
// The row refitted to new coupling targets, to first order in the
// couplings' logarithms from a fit to `fitted` with `row_sensitivity`; the
// row itself where that would not be a row that fits in the housing.
rod_row predicted_row(const resolved_options& o, const rod_row& row,
                      const Eigen::MatrixXd& row_sensitivity, const std::vector<double>& fitted,
                      const std::vector<double>& mutual);

fit_result fit_row(const resolved_options& o, double self, const std::vector<double>& mutual,
                   rod_row& row, double tolerance);

}  // namespace brantover::realize
