// Product integration against the side's Lagrange polynomials.
#include "crosssection/near_field.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "crosssection/quadrature.hpp"

namespace brantover::crosssection {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int halvings = 40;  // down to 1e-12 of the way to the side's end

// Bernstein ellipse parameter of u about [0, 1]: the Gauss rule of n points
// errs by about rho^(-2n) on a kernel singular at u.
double bernstein(std::complex<double> u) {
    const std::complex<double> x = 2.0 * u - 1.0;
    const std::complex<double> root = std::sqrt(x * x - 1.0);
    return std::max(std::abs(x + root), std::abs(x - root));
}

}  // namespace

bool side_rule_holds(const boundary_piece& side, point z, double tolerance) {
    // Farther than its own length from the side the kernel is smooth along
    // it: the rule holds as far as it holds at all (see sample_boundary).
    const point along = side.to - side.from;
    const double t =
        std::clamp(std::real((z - side.from) * std::conj(along)) / std::norm(along), 0.0, 1.0);
    if (std::abs(z - (side.from + t * along)) > std::abs(along)) return true;
    const double rho = bernstein(side_parameter(side, z));
    // A margin of 100 for the size of the kernel and the charge.
    return 2.0 * side.count * std::log(rho) > std::log(100.0 / tolerance);
}

void near_side_weights(const housing_green& green, const boundary_piece& side, point z,
                       double tolerance, std::vector<double>& weights) {
    const gauss_rule& rule = gauss_legendre(side.count);
    // A piece as far from the singularity as it is long: Gauss's error goes
    // as 3.7^(-2m) with m points.
    const gauss_rule& piece_rule = gauss_legendre(tolerance >= 1e-8 ? 8 : 16);
    const std::size_t n = std::size_t(side.count);
    weights.assign(n, 0.0);
    std::vector<double> basis(n);

    // No piece holds more than a few of the side's nodes, across which its
    // Lagrange polynomials turn.
    const double longest = std::min(0.125, 4.0 / side.count);
    const std::complex<double> us = side_parameter(side, z);
    const double at = std::clamp(us.real(), 0.0, 1.0);
    const double off = std::abs(us - at);
    const bool on_side = off < 1e-13;

    // Only the free-space part -ln|z - z'| / (2 pi) is integrated piece by
    // piece; the rest of the housing's kernel is smooth here and the side's
    // own rule takes it below.
    const auto integrate = [&](double from, double to) {
        const double length = to - from;
        for (std::size_t k = 0; k < piece_rule.nodes.size(); ++k) {
            const double u = from + length * piece_rule.nodes[k];
            const double g = -std::log(std::abs(z - side_point(side, u))) / (2.0 * pi) * length *
                             piece_rule.weights[k];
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
            std::max(0.1 * std::sqrt(tolerance) * span,
                     1e-14 * (std::abs(z) + std::abs(side.to - side.from)) / side_speed(side, at));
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
        // -ln(speed s) / (2 pi) over 0 < s < outer; the charge polynomial,
        // taken at the log-weighted centre of the piece, is then integrated
        // exactly to first order.
        const double speed = side_speed(side, at);
        const double log_end = std::log(speed * outer);
        const double centre = outer * (log_end / 2.0 - 0.25) / (log_end - 1.0);
        const double tail = -outer * (log_end - 1.0) / (2.0 * pi);
        lagrange_at(rule, at + dir * centre, basis.data());
        for (std::size_t q = 0; q < n; ++q) weights[q] += tail * basis[q];
    };
    towards(0.0);
    towards(1.0);
    for (std::size_t q = 0; q < n; ++q) {
        const double u = rule.nodes[q], speed = side_speed(side, u);
        weights[q] =
            weights[q] * speed + green.regular(z, side_point(side, u)) * rule.weights[q] * speed;
    }
}

}  // namespace brantover::crosssection
