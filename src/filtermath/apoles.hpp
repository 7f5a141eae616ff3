// The poles of the normalized low-pass prototype and their dissipation terms.
#pragma once

#include <array>
#include <cstdint>

#include "shared/filter_kinds.hpp"

namespace brantover {

// Pole k is p[k] + j w[k] with dissipation term b[k], k = 1..max_poles;
// index 0 is unused so that the code reads like the pole formulas.
struct prototype_poles {
    std::array<float, max_poles + 1> p{};
    std::array<float, max_poles + 1> w{};
    std::array<float, max_poles + 1> b{};
    float eps = 0.0f;  // Chebyshev ripple factor
};

// The Chebyshev ripple factor eps = sqrt(10^|ripple/10| - 1), the power
// taken in single precision. It is 0 for a ripple too small to move the
// power off 1.
float chebyshev_eps(float ripple);

// Forms poles 1..n of the prototype, their dissipation terms and, for the
// Chebyshev response, eps. Entries above n are left as they were.
void apoles(std::int32_t iop, std::int32_t n, prototype_poles& pp, float ripple, float tembw,
            float qu);

}  // namespace brantover
