// The surface resistance and skin depth of a metal.
#pragma once

#include <cmath>
#include <numbers>

#include "shared/physical_constants.hpp"

namespace brantover::realize {

// Surface resistance sqrt(pi f mu0 / sigma) of a good conductor at f Hz.
inline double surface_resistance(double f_hz, double conductivity) {
    return std::sqrt(std::numbers::pi * f_hz * mu0 / conductivity);
}

// The skin depth 1 / (sigma Rs), m: how deep the surface current runs.
inline double skin_depth(double f_hz, double conductivity) {
    return 1.0 / (conductivity * surface_resistance(f_hz, conductivity));
}

}  // namespace brantover::realize
