// The realization against physics it does not tune: what its corrections
// fit is its own TEM model, so a fault in what that model is told about the
// ends is tuned out there and shows only against closed forms from the
// printed dimensions.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include <Eigen/Dense>

#include "design/prototype.hpp"
#include "realize/end_effects.hpp"
#include "realize/physics.hpp"
#include "realize/realization.hpp"
#include "support/named_filter.hpp"
#include "support/precondition.hpp"

namespace brantover::realize {
namespace {

constexpr double pi = std::numbers::pi;

// The inductance per unit length that a current spread evenly over a
// conductor's face adds to the same current on its surface,
// (mu0 / 2 pi) ln(r_eq / GMD): r_eq the radius of the round conductor that
// holds the same charge, GMD the face's geometric mean distance from
// itself. A disk of radius r: r_eq = r and GMD = r exp(-1/4) (Grover), so
// mu0 / 8 pi. A square of side a: r_eq = Gamma(1/4)^2 / (4 pi^3/2) a =
// 0.590170 a (its logarithmic capacity) and GMD = 0.447049 a (Grover).
TEST(EndEffects, ColumnInductanceOfAnEvenSpreadOverTheFace) {
    const double square_radius = std::pow(std::tgamma(0.25), 2) / (4.0 * std::pow(pi, 1.5));
    ASSERT_NEAR(square_radius, 0.590170, 1e-6);
    struct case_ {
        crosssection::rod_shape shape;
        double size;  // mm: diameter, or a square bar's side
        double log_r_over_gmd;
    } const cases[] = {
        {crosssection::rod_shape::round, 6.0, 0.25},
        {crosssection::rod_shape::round, 11.0, 0.25},
        {crosssection::rod_shape::bar, 7.0, std::log(square_radius / 0.447049)},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.shape == crosssection::rod_shape::round ? "round" : "square bar");
        resolved_options o;
        o.kind = realization_kind::combline;
        o.rods = c.shape;
        o.bar_thickness = c.shape == crosssection::rod_shape::bar ? c.size : 0.0;
        o.housing_height = 25.0;
        o.theta0 = 45.0;
        o.line_impedance = 70.0;
        o.conductivity = 5.8e7;
        o.tap_wire_diameter = 1.27;
        end_geometry g;
        g.row.size = {c.size * 1e-3};
        g.length = 0.0375;
        g.short_end = {0};
        g.loading = {1e-12};
        g.tap = {0.006, 0.006};
        end_effects e;
        failure error;
        ASSERT_TRUE(find_end_effects(o, g, e, error)) << error.text();
        EXPECT_DOUBLE_EQ(e.gap, 0.025 / 4.0);
        ASSERT_EQ(e.column_inductance.size(), 1u);
        EXPECT_NEAR(e.column_inductance[0] / (e.gap * mu0 / (2.0 * pi)), c.log_r_over_gmd, 1e-3);
    }
}

design::filter_spec chebyshev(int n, double f0, double bw) {
    return testing::lossless_chebyshev(n, f0, bw, 0.05);
}

// A combline resonator by the line's closed form, from the printed
// dimensions alone: with every other open end at 0 V, rods all shorted at
// z = 0 are, whatever their coupling, each a line of admittance c C_ii
// (C_ii the Maxwell diagonal per unit length) shorted at l; at its open end
// the end's own fringing (the diagonal of the ends' matrix) and the loading
// capacitances behind the gap's inductance, L = gap mu0 (C^-1 + 1 / 8 pi)
// per rod pair (the lines' own inductance over the gap, and the column's
// even spread on the diagonal). It resonates where the susceptance
//   w Cf_i - (X^-1)_ii - c C_ii cot(w l / c),   X = w L - (w C_load)^-1,
// is zero. The lines' admittance -j c C cot(beta l) holds for any coupled
// lines in air; the taps are left out, so the inner rods only.
double closed_form_resonance(const realization& r, int i, double f0_mhz) {
    const int n = r.n;
    Eigen::MatrixXd c(n, n);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) c(a, b) = r.capacitance[std::size_t(a)][std::size_t(b)];
    const double gap = r.housing_height / 4.0 * 1e-3, l = r.rod_length * 1e-3;
    Eigen::MatrixXd inductance = gap * mu0 * c.inverse();
    inductance.diagonal().array() += gap * mu0 / (8.0 * pi);
    const auto at = std::size_t(i);
    const auto susceptance = [&](double f_hz) {
        const double w = 2.0 * pi * f_hz;
        Eigen::MatrixXd x = w * inductance;
        for (int k = 0; k < n; ++k)
            x(k, k) -= 1.0 / (w * r.loading_capacitance[std::size_t(k)] * 1e-12);
        const double line = light_speed * eps0 * c(i, i) / std::tan(w * l / light_speed);
        return w * r.end_fringing[at] * 1e-12 - x.inverse()(i, i) - line;
    };
    // Rising through zero near Fo: bisect on -+ 10 %.
    double low = 0.9 * f0_mhz * 1e6, high = 1.1 * f0_mhz * 1e6;
    testing::require(susceptance(low) < 0.0 && susceptance(high) > 0.0, "no resonance near Fo");
    for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (low + high);
        (susceptance(mid) < 0.0 ? low : high) = mid;
    }
    return 0.5 * (low + high) * 1e-6;
}

// The printed gap inductance is that of the formula above, and each inner
// rod of a synchronously tuned combline resonates at Fo by the closed form
// within 5 % of the bandwidth: the response fit detunes rods to meet the ideal
// response's shape against couplings that change across the band, here by
// 0.6 % (2 % bandwidth, theta0 60), 2.4 % (5 %, 45) and 2.8 % (10 %, 30) of
// the bandwidth. An end whose column inductance were twice the even
// spread's (mu0 / 4 pi) has the loading capacitances tune it out by 2 %,
// and puts the rods 12 to 15 % of the bandwidth high by the closed form.
TEST(Realization, ComblineRodsResonateAtFoByTheLineClosedForm) {
    struct case_ {
        int n;
        double bw, theta0;
    } const cases[] = {{5, 50.0, 45.0}, {6, 100.0, 30.0}, {5, 20.0, 60.0}};
    for (const case_& k : cases) {
        SCOPED_TRACE("n " + std::to_string(k.n) + " BW " + std::to_string(k.bw) + " theta0 " +
                     std::to_string(k.theta0));
        const design::filter_spec f = chebyshev(k.n, 1000.0, k.bw);
        realize_options o;
        o.theta0 = k.theta0;
        realization r;
        failure error;
        ASSERT_TRUE(realize_bandpass(f, design::element_values(f), o, r, error)) << error.text();
        Eigen::MatrixXd c(r.n, r.n);
        for (int a = 0; a < r.n; ++a)
            for (int b = 0; b < r.n; ++b) c(a, b) = r.capacitance[std::size_t(a)][std::size_t(b)];
        const double gap = r.housing_height / 4.0 * 1e-3;
        for (int i = 0; i < r.n; ++i) {
            const double formula = gap * mu0 * (c.inverse()(i, i) + 1.0 / (8.0 * pi)) * 1e9;
            EXPECT_NEAR(r.gap_inductance[std::size_t(i)] / formula, 1.0, 1e-9) << "rod " << i + 1;
        }
        for (int i = 1; i + 1 < r.n; ++i)
            EXPECT_NEAR(closed_form_resonance(r, i, f.f0), f.f0, 0.05 * f.bw) << "rod " << i + 1;
    }
}

}  // namespace
}  // namespace brantover::realize
