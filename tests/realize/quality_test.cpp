#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "crosssection/cross_section.hpp"
#include "realize/physics.hpp"
#include "realize/quality.hpp"

namespace brantover::realize {
namespace {

constexpr double pi = std::numbers::pi;

// A round rod of diameter d centred in a square housing of side D is a
// coaxial line of Z0 = 59.95 ln(1.0787 D / d) ohm. Its conductor loss by
// Wheeler's incremental-inductance rule (every wall receding by dn: D grows
// by 2 dn, d shrinks by 2 dn) is R' = Rs (1/d + 1/D) / pi per unit length,
// as for a coaxial line with outer diameter D. A resonator theta0 long at
// Fo, current I cos(beta z) from its short, stores W = L' I^2 J / 2 and
// loses (R' J + R_end) I^2 / 2 with J = l (1 + sin(2 theta0) / (2 theta0)) / 2
// and the shorting wall's R_end = Rs Z0 / eta0 (Rs ln(b/a) / 2 pi for a
// coaxial line): Q = w L' J / (R' J + R_end). Counted: rod, the four walls
// along it and the shorting wall; not the wall facing the open end.
TEST(Quality, RodInASquareHousingMatchesTheCoaxialResonator) {
    const double side = 0.025, f0 = 1e9, sigma = 5.813e7;
    for (const double ratio : {0.2, 0.3, 0.4})
        for (const double theta0 : {pi / 2.0, pi / 4.0}) {
            crosssection::cross_section s;
            s.width = s.height = side;
            s.x = {side / 2.0};
            s.size = {ratio * side};
            crosssection::solve_request r;
            r.charge_square = true;
            const crosssection::field_solution field = crosssection::solve_cross_section(s, r);
            const double length = theta0 * light_speed / (2.0 * pi * f0);
            const double q =
                resonator_q(field.capacitance, field.charge_square, length, theta0, f0, sigma)[0];

            const double z0 = 59.95 * std::log(1.0787 / ratio);
            const double rs = surface_resistance(f0, sigma);
            const double inductance = z0 / light_speed;
            const double resistance = rs * (1.0 / (ratio * side) + 1.0 / side) / pi;
            const double j = length / 2.0 * (1.0 + std::sin(2.0 * theta0) / (2.0 * theta0));
            const double closed =
                2.0 * pi * f0 * inductance * j / (resistance * j + rs * z0 / eta0);
            EXPECT_NEAR(q / closed, 1.0, 0.002) << "d/D " << ratio << " theta0 " << theta0;
        }
}

// The one Q of a filter weighs each resonator's loss by its element value.
TEST(Quality, FilterQWeighsTheResonatorsByTheirElementValues) {
    EXPECT_DOUBLE_EQ(filter_q({1000.0, 1000.0, 1000.0}, {1.0, 1.0, 2.0, 1.0, 1.0}), 1000.0);
    // 1/Q = (1/1000 + 2/2000 + 1/1000) / 4
    EXPECT_DOUBLE_EQ(filter_q({1000.0, 2000.0, 1000.0}, {1.0, 1.0, 2.0, 1.0, 1.0}), 4000.0 / 3.0);
}

}  // namespace
}  // namespace brantover::realize
