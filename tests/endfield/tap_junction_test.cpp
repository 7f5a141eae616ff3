#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "endfield/graded_lines.hpp"
#include "endfield/grid_laplace.hpp"
#include "endfield/tap_junction.hpp"

namespace brantover::endfield {
namespace {

// A magnetic scalar potential around bodies its flux does not enter: the
// round rod centred in a square housing, carrying 1 A, its return on the
// walls. Over the lower half, the plane y = D/2 held at +-1/4 A either side
// of the rod, L / mu0 = 2 (held potentials times fluxes) per unit length,
// exactly ln(1.0787 D / d) / (2 pi) (the line of 59.95 ln(1.0787 D / d)
// ohm); the staircase, now the rod's outer one, errs low by a part of a
// cell, and two grids extrapolated leave it within 0.5 %.
TEST(GridLaplace, BodiesTheFieldDoesNotEnter) {
    const double D = 20.0, d = 8.0;
    const auto per_length = [&](int across) {
        const double h = d / across;
        grid g;
        g.x = graded_lines(0.0, D, {D / 2 - d / 2, D / 2, D / 2 + d / 2},
                           {{D / 2 - d / 2, D / 2 + d / 2, h}}, D / 10.0, 1.2);
        g.y = graded_lines(0.0, D / 2, {D / 2 - d / 2}, {{D / 2 - d / 2, D / 2, h}}, D / 10.0, 1.2);
        g.z = {0.0};
        std::vector<bool> held(g.nodes(), false), rod(g.nodes(), false);
        std::vector<double> v(g.nodes(), 0.0);
        for (std::size_t j = 0; j < g.y.size(); ++j)
            for (std::size_t i = 0; i < g.x.size(); ++i) {
                const std::size_t n = g.node(i, j, 0);
                const double dx = g.x[i] - D / 2, dy = g.y[j] - D / 2;
                rod[n] = dx * dx + dy * dy <= d * d / 4 * (1 + 1e-9);
                if (!rod[n] && j + 1 == g.y.size()) {
                    held[n] = true;
                    v[n] = dx < 0.0 ? 0.25 : -0.25;
                }
            }
        const laplace_system field(g, {false, false, false, false, false, false}, held, rod);
        const std::vector<double> q = field.charges(v, 1e-12);
        double sum = 0.0;
        for (std::size_t n = 0; n < g.nodes(); ++n) sum += v[n] * q[n];
        return 2.0 * sum;
    };
    const double exact = std::log(1.0787 * D / d) / (2.0 * std::numbers::pi);
    const double l24 = per_length(24), l48 = per_length(48);
    EXPECT_LT(l24, l48);
    EXPECT_LT(l48, exact);
    EXPECT_NEAR((2.0 * l48 - l24) / exact, 1.0, 0.005);
}

// The junction of an SMA pin (1.27 mm) with a rod of 8.75 mm whose centre
// is b/2 = 12.5 mm from the side wall: some 0.73 nH less than the two lines
// (a seventh of the wire's 5.2 nH). It is the junction's alone: the same a
// housing height up the rod as three quarters of one, and on grids twice as
// fine within the 4 % the header gives.
TEST(TapJunction, ConvergesAndDoesNotHangOnTheTapHeight) {
    tap_junction t;
    t.height = 25.0;
    t.rod_centre = 12.5;
    t.rod_size = 8.754;
    t.rod_length = 67.92;
    t.housing_length = 74.17;
    t.tap = 25.0;
    t.wire_diameter = 1.27;
    const double nh_per_mm = 4e-7 * std::numbers::pi * 1e6;
    const double at2 = junction_inductance(t) * nh_per_mm;
    const double at4 = junction_inductance(t, 4.0) * nh_per_mm;
    EXPECT_NEAR(at4, -0.73, 0.02);
    EXPECT_NEAR(at2 / at4, 1.0, 0.04);
    t.tap = 18.75;
    EXPECT_NEAR(junction_inductance(t, 4.0) * nh_per_mm / at4, 1.0, 0.02);
    // A bar of the same width and a third of its thickness: the wire's field
    // reaches further round it, and the junction takes more.
    t.tap = 25.0;
    t.shape = crosssection::rod_shape::bar;
    t.bar_thickness = 3.0;
    EXPECT_LT(junction_inductance(t) * nh_per_mm, 1.1 * at2);
}

}  // namespace
}  // namespace brantover::endfield
