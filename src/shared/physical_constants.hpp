// Free-space constants (CODATA 2018), and the impedance every port, line
// and Touchstone file of the tools is referred to.
#pragma once

namespace brantover {

inline constexpr double light_speed = 299792458.0;  // m/s
inline constexpr double mu0 = 1.25663706212e-6;     // H/m
inline constexpr double eps0 = 8.8541878128e-12;    // F/m
inline constexpr double eta0 = mu0 * light_speed;   // ohm

// The ports of every filter, the bandstop's main line, and the impedance
// S-parameters are handed over at.
inline constexpr double reference_ohm = 50.0;

}  // namespace brantover
