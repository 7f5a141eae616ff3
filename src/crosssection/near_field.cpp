// Product integration against the side's Lagrange polynomials.
#include "crosssection/near_field.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "crosssection/quadrature.hpp"

namespace brantover::crosssection {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int halvings = 40;       // down to 1e-12 of the way to the side's end
constexpr double longest = 0.125;  // of the parameter range, per piece

// Bernstein ellipse parameter of u about [0, 1]: the Gauss rule of n points
// errs by about rho^(-2n) on a kernel singular at u.
double bernstein(std::complex<double> u) {
    const std::complex<double> x = 2.0 * u - 1.0;
    const std::complex<double> root = std::sqrt(x * x - 1.0);
    return std::max(std::abs(x + root), std::abs(x - root));
}

}  // namespace

bool side_rule_holds(const boundary_piece& side, point z, double tolerance) {
    const double rho = bernstein(side_parameter(side, z));
    // A margin of 100 for the size of the kernel and the charge.
    return 2.0 * side.count * std::log(rho) > std::log(100.0 / tolerance);
}

void near_side_weights(const housing_green& green, const boundary_piece& side, point z,
                       std::vector<double>& weights) {
    const gauss_rule& rule = gauss_legendre(side.count);
    const gauss_rule& piece_rule = gauss_legendre(16);
    const std::size_t n = std::size_t(side.count);
    weights.assign(n, 0.0);
    std::vector<double> basis(n);

    const std::complex<double> us = side_parameter(side, z);
    const double at = std::clamp(us.real(), 0.0, 1.0);
    const double off = std::abs(us - at);
    const bool on_side = off < 1e-13;

    const auto integrate = [&](double from, double to) {
        const double length = to - from;
        for (std::size_t k = 0; k < piece_rule.nodes.size(); ++k) {
            const double u = from + length * piece_rule.nodes[k];
            const double g =
                green.potential(z, side_point(side, u)) * length * piece_rule.weights[k];
            lagrange_at(rule, u, basis.data());
            for (std::size_t q = 0; q < n; ++q) weights[q] += g * basis[q];
        }
    };
    // Pieces from `far` towards `at`, halving until they are no longer than
    // the way from `at` to the singularity; long pieces split evenly.
    const auto towards = [&](double far) {
        const double span = std::fabs(at - far);
        if (span == 0.0) return;
        const double dir = far > at ? 1.0 : -1.0;
        double outer = span;
        // Near a corner the side moves slowly with u: pieces stay long enough
        // that their ends are distinct points in double precision.
        const double shortest =
            1e-14 * (std::abs(z) + std::abs(side.to - side.from)) / side_speed(side, at);
        for (int h = 0; h < halvings; ++h) {
            const double inner = outer / 2.0;
            if (!on_side && outer <= off) break;
            if (on_side && inner < shortest) break;
            const int splits = int(std::ceil((outer - inner) / longest));
            for (int s = 0; s < splits; ++s) {
                const double a = at + dir * (inner + (outer - inner) * s / splits);
                const double b = at + dir * (inner + (outer - inner) * (s + 1) / splits);
                integrate(std::min(a, b), std::max(a, b));
            }
            outer = inner;
        }
        if (!on_side) {
            integrate(std::min(at, at + dir * outer), std::max(at, at + dir * outer));
            return;
        }
        // The last piece next to the target on the side: the kernel is
        // -ln(speed |u - at|) / (2 pi) plus its smooth part, the charge
        // polynomial its value at `at`.
        const double speed = side_speed(side, at);
        const double tail =
            outer * (-(std::log(speed * outer) - 1.0) / (2.0 * pi) + green.regular(z, z));
        lagrange_at(rule, at, basis.data());
        for (std::size_t q = 0; q < n; ++q) weights[q] += tail * basis[q];
    };
    towards(0.0);
    towards(1.0);
    for (std::size_t q = 0; q < n; ++q) weights[q] *= side_speed(side, rule.nodes[q]);
}

}  // namespace brantover::crosssection
