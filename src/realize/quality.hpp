// Conductor loss: the realized lines' resistance and the unloaded Q of
// each resonator, from the surface charge of the cross-section's solution.
//
// In a TEM line the surface current density is the speed of light times the
// surface charge density, so 1 A on the rods in the pattern of 1 V on rod k
// flows as sigma_k / C_kk. With M the integral of sigma_k sigma_l over all
// metal (C and M per eps0), the lines' resistance per unit length is
//   R = Rs C^-1 M C^-1,
// and a shorting wall, which carries the lines' transverse magnetic field
// as surface current, puts Rs C^-1 between the shorted rods' currents and
// their voltages (for a coaxial line Rs ln(b/a) / (2 pi)).
//
// Resonator i (1 V on rod i, 0 V on the others, current I cos(beta z) from
// its short, tuned at theta0) stores W = mu0 I^2 J / (2 C_ii) and loses
// Rs I^2 (J M_ii / C_ii^2 + 1 / C_ii) / 2, J the integral of cos^2(beta z)
// over the rod, l (1 + sin(2 theta0) / (2 theta0)) / 2:
//   Qu = w0 mu0 J / (Rs (1 + J M_ii / C_ii)).
// Counted: the rods, the four housing walls along the rods and the shorting
// wall; not counted: the wall facing the open ends, the loading capacitors
// and the taps.
#pragma once

#include <vector>

#include <Eigen/Dense>

namespace brantover::realize {

struct line_loss {
    Eigen::MatrixXd resistance;  // per Rs, 1/m
    Eigen::MatrixXd end_wall;    // per Rs
};

// From the capacitance (/eps0) and charge-square (1/m) matrices.
line_loss line_loss_matrices(const Eigen::MatrixXd& capacitance,
                             const Eigen::MatrixXd& charge_square);

// Unloaded Q of each rod's resonator of length `length` m, theta0 rad long
// at f0 Hz.
std::vector<double> resonator_q(const Eigen::MatrixXd& capacitance,
                                const Eigen::MatrixXd& charge_square, double length, double theta0,
                                double f0_hz, double conductivity);

// The one unloaded Q that dissipates in the coupled-resonator circuit what
// the resonators do: to first order the midband loss goes with
// sum g_i / Qu_i.
double filter_q(const std::vector<double>& q, const std::vector<double>& g);

}  // namespace brantover::realize
