// Changing the reference impedance of S-parameters.
//
// With real references the waves at a port of voltage V and current I are
// a = (V + Z I) / (2 sqrt Z) and b = (V - Z I) / (2 sqrt Z). Splitting the
// same V and I between waves of the new impedance Z' gives
//   a' = t (a - r b),  b' = t (b - r a),
//   r = (Z' - Z) / (Z' + Z),  t = (Z + Z') / (2 sqrt(Z Z')),
// so that S' = T (S - R) (I - R S)^-1 T^-1 with R and T diagonal. Written out
// for two ports, with D the determinant of I - R S and 1 - r^2 = 1 / t^2:
//   S'11 = ((s11 - r1)(1 - r2 s22) + r2 s12 s21) / D
//   S'22 = ((s22 - r2)(1 - r1 s11) + r1 s12 s21) / D
//   S'21 = s21 / (t1 t2 D),  S'12 = s12 / (t1 t2 D).
#include "tools/s_parameters.hpp"

#include <cmath>

namespace brantover::tools {

s_parameters renormalized(const s_parameters& s, std::array<double, 2> from, double to) {
    const double r1 = (to - from[0]) / (to + from[0]);
    const double r2 = (to - from[1]) / (to + from[1]);
    const double t1 = (from[0] + to) / (2.0 * std::sqrt(from[0] * to));
    const double t2 = (from[1] + to) / (2.0 * std::sqrt(from[1] * to));
    const std::complex<double> d =
        (1.0 - r1 * s.s11) * (1.0 - r2 * s.s22) - r1 * r2 * s.s12 * s.s21;
    s_parameters out;
    out.frequency = s.frequency;
    out.s11 = ((s.s11 - r1) * (1.0 - r2 * s.s22) + r2 * s.s12 * s.s21) / d;
    out.s22 = ((s.s22 - r2) * (1.0 - r1 * s.s11) + r1 * s.s12 * s.s21) / d;
    out.s21 = s.s21 / (t1 * t2 * d);
    out.s12 = s.s12 / (t1 * t2 * d);
    return out;
}

}  // namespace brantover::tools
