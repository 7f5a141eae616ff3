// Complex steps of the circuits' inner loops, without the library's checks
// for infinite and not-a-number parts (the values there are never either),
// which would take half the time of a Touchstone point; and the exact
// scaling by powers of two that keeps a running product in range.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>

namespace brantover::design::steps {

using cplx = std::complex<double>;

// a / b by Smith's method: no square of |b| that could overflow or vanish.
inline cplx quotient(cplx a, cplx b) {
    const double ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
    if (std::fabs(br) >= std::fabs(bi)) {
        const double r = bi / br, den = br + bi * r;
        return {(ar + ai * r) / den, (ai - ar * r) / den};
    }
    const double r = br / bi, den = br * r + bi;
    return {(ar * r + ai) / den, (ai * r - ar) / den};
}

// a b.
inline cplx product(cplx a, cplx b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

inline double largest_part(cplx z) { return std::max(std::fabs(z.real()), std::fabs(z.imag())); }

constexpr double big = 0x1p400, small = 0x1p-400;

// Scales a pair of neighbouring minors by 2^-400, exactly, while the later
// is above 2^400, or by 2^400 while both are below 2^-400; returns the
// power of two taken out (the ratio of the two never changes).
inline int keep_in_range(cplx& later, cplx& earlier) {
    int taken = 0;
    while (largest_part(later) > big) {
        later *= small, earlier *= small;
        taken += 400;
    }
    while (largest_part(later) < small && largest_part(earlier) < small &&
           (later != 0.0 || earlier != 0.0)) {
        later *= big, earlier *= big;
        taken -= 400;
    }
    return taken;
}

}  // namespace brantover::design::steps
