// Free-space constants (CODATA 2018) and the surface resistance of a metal.
#pragma once

#include <cmath>
#include <numbers>

namespace brantover::realize {

inline constexpr double light_speed = 299792458.0;  // m/s
inline constexpr double mu0 = 1.25663706212e-6;     // H/m
inline constexpr double eps0 = 8.8541878128e-12;    // F/m
inline constexpr double eta0 = mu0 * light_speed;   // ohm
inline constexpr double port_ohm = 50.0;            // the taps' ports

// Surface resistance sqrt(pi f mu0 / sigma) of a good conductor at f Hz.
inline double surface_resistance(double f_hz, double conductivity) {
    return std::sqrt(std::numbers::pi * f_hz * mu0 / conductivity);
}

// The skin depth 1 / (sigma Rs), m: how deep the surface current runs.
inline double skin_depth(double f_hz, double conductivity) {
    return 1.0 / (conductivity * surface_resistance(f_hz, conductivity));
}

}  // namespace brantover::realize
