// From coupling coefficients and external Q to what the rods must be: the
// per-unit-length capacitances, the loading capacitances and the tap
// heights, by the narrow-band equations of coupled TEM resonators.
//
// Resonator i is rod i with every other rod at 0 V: a line of admittance
// Y = c C_ii (C_ii its Maxwell diagonal, the impedance level chosen), shorted
// at one end, electrically theta0 long at Fo, tuned to Fo by the loading
// capacitance C_L = Y cot(theta0) / w0 at its open end. Its susceptance
// slope is b = Y (cot(theta0) + theta0 / sin^2(theta0)) / 2.
//   Combline (Matthaei): neighbours couple through the mutual admittance
//   c C_m cot(theta) between their open ends, so k = c C_m cot(theta0) / b.
//   Interdigital (theta0 = 90 degrees, Matthaei and Wenzel): the electric
//   and magnetic couplings of lines shorted at opposite ends add, and
//   k = (4 / pi) C_m / C_ii = c C_m / b.
//   Tap at electrical height theta_t from the short: the port's conductance
//   G0 = 1/50 S reaches the open end as G0 sin^2(theta_t) / sin^2(theta0),
//   so Qe = b sin^2(theta0) / (G0 sin^2(theta_t)).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "design/resonators.hpp"
#include "realize/realize_options.hpp"

namespace brantover::realize {

struct design_targets {
    double theta0 = 0.0;          // rad
    double length = 0.0;          // rod length, m
    double self = 0.0;            // C_ii / eps0, every rod
    std::vector<double> mutual;   // -C(i, i+1) / eps0, i = 0 .. n-2
    std::vector<double> loading;  // F, per rod
    std::array<double, 2> tap{};  // m from the shorted end, rods 1 and n
    double slope = 0.0;           // b, S
};

// Susceptance slope per line admittance: (cot(theta0) + theta0 / sin^2(theta0)) / 2.
double slope_factor(double theta0);

// The tap height (electrical, rad) for an external Q, or a negative value
// when even the open end is too low a tap.
double tap_angle(double slope, double qe, double theta0);

bool design_equations(const design::bandpass_design& d, int n, double f0_hz,
                      const resolved_options& o, design_targets& t, failure& error);

}  // namespace brantover::realize
