#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "endfield/tap_junction.hpp"

namespace brantover::endfield {
namespace {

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
