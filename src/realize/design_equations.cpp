// The narrow-band design of combline and interdigital filters.
#include "realize/design_equations.hpp"

#include <cmath>
#include <numbers>
#include <sstream>

#include "realize/physics.hpp"

namespace brantover::realize {

// At theta0 = 90 degrees, sin = 1 and cos = 0, so this gives (0 + pi/2) / 2, about 0.785.
double slope_factor(double theta0) {
    const double s = std::sin(theta0);
    return (std::cos(theta0) / s + theta0 / (s * s)) / 2.0;
}

double tap_angle(double slope, double qe, double theta0) {
    // Solves Qe = b sin^2(theta0) / (G0 sin^2(theta_t)) for sin(theta_t), with reference_ohm
    // standing in as 1/G0.
    const double s = std::sin(theta0) * std::sqrt(slope * reference_ohm / qe);
    // asin needs s <= 1. s <= sin(theta0) keeps theta_t within theta0, that is, the tap no higher
    // than the open end.
    return s <= 1.0 && s <= std::sin(theta0) ? std::asin(s) : -1.0;
}

bool design_equations(const design::bandpass_design& d, int n, double f0_hz,
                      const resolved_options& o, design_targets& t, failure& error) {
    const double w0 = 2.0 * std::numbers::pi * f0_hz;
    t.theta0 = o.theta0 * std::numbers::pi / 180.0;
    t.length = t.theta0 * light_speed / w0;
    // Y = c C_ii = c eps0 self = self / eta0, so self = eta0 Y for the chosen line impedance.
    t.self = eta0 / o.line_impedance;
    const double y = 1.0 / o.line_impedance;
    t.slope = y * slope_factor(t.theta0);
    const bool combline = o.kind == realization_kind::combline;
    t.mutual.clear();
    // Inverts k = c C_m cot(theta0) / b (combline) or k = c C_m / b (interdigital) for C_m / eps0.
    for (const double k : d.k)
        t.mutual.push_back(k * t.self * slope_factor(t.theta0) *
                           (combline ? std::tan(t.theta0) : 1.0));
    // C_L = Y cot(theta0) / w0 tunes a combline rod. Interdigital rods get none.
    t.loading.assign(std::size_t(n), combline ? y / std::tan(t.theta0) / w0 : 0.0);
    const std::array<double, 2> qe{d.qe_in, d.qe_out};
    for (std::size_t k = 0; k < 2; ++k) {
        const double angle = tap_angle(t.slope, qe[k], t.theta0);
        if (angle < 0.0) {
            const auto number = [](double v) {
                std::ostringstream s;
                s.precision(4);
                s << v;
                return s.str();
            };
            // Qe >= b Z0 needs a line admittance below Qe / (Z0 slope factor).
            const double lowest = reference_ohm * slope_factor(t.theta0) / qe[k];
            error = "the tap for the external Q of " + number(qe[k]) +
                    " would lie beyond the open end of rod " + std::to_string(k == 0 ? 1 : n) +
                    "; raise " + setting::line_impedance + " from " + number(o.line_impedance) +
                    " to above " + number(lowest) + " ohm";
            return false;
        }
        // The electrical angle grows linearly along the rod, so a tap at theta0 / 2 sits at half
        // the rod's length.
        t.tap[k] = t.length * angle / t.theta0;
    }
    return true;
}

}  // namespace brantover::realize
