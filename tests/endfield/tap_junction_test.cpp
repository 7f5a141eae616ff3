#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "endfield/tap_junction.hpp"

namespace brantover::endfield {
namespace {

// The junction of an SMA pin (1.27 mm) with a rod of 8.75 mm whose centre is
// b/2 = 12.5 mm from the side wall: some 0.73 nH less than the two lines (a
// small part of the wire's own: docs/measured-figures.md). It is the junction's
// alone: the same a housing height up the rod as three quarters of one, and on
// grids twice as fine within the 4 % the header gives.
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

// A wire far thinner than the housing: the same rod with wires of a 100th
// and a 300th of the housing height. Its junction converges with the cells
// across it as an SMA pin's does, and tends to a limit as the wire thins
// (it falls from the SMA pin's, a 20th, to some 0.64 nH: the pin's in
// docs/measured-figures.md).
TEST(TapJunction, ThinWireConvergesToALimit) {
    tap_junction t;
    t.height = 25.0;
    t.rod_centre = 12.5;
    t.rod_size = 9.011;
    t.rod_length = 37.47;
    t.housing_length = 43.72;
    t.tap = 9.336;
    t.wire_diameter = 0.25;
    const double nh_per_mm = 4e-7 * std::numbers::pi * 1e6;
    const double at2 = junction_inductance(t) * nh_per_mm;
    EXPECT_NEAR(at2, -0.64, 0.02);
    EXPECT_NEAR(junction_inductance(t, 3.0) * nh_per_mm / at2, 1.0, 0.04);
    t.wire_diameter = 25.0 / 300.0;
    EXPECT_NEAR(junction_inductance(t) * nh_per_mm / at2, 1.0, 0.01);
}

// The junction's grid stays under 300,000 nodes (a short solution:
// docs/measured-figures.md) over every geometry the realization's options
// allow: wires and bars down to a thousandth of the housing height, taps up to
// a hundred housing heights from the short (a low housing on long rods), bars
// from a 25th to three housing heights wide (20 ohm). A grid as fine as the
// wire everywhere near the rod would hold some 10^9 nodes at the thinnest wire.
TEST(TapJunction, GridStaysBoundedOverTheOptionsRanges) {
    struct case_ {
        double wire, tap, rod;  // in housing heights
        crosssection::rod_shape shape;
        double thickness;
    };
    const auto round = crosssection::rod_shape::round, bar = crosssection::rod_shape::bar;
    const case_ cases[] = {
        {0.05, 0.4, 0.36, round, 0.0},  {0.001, 0.4, 0.36, round, 0.0},
        {0.001, 3.0, 0.8, round, 0.0},  {0.001, 100.0, 0.04, round, 0.0},
        {0.2, 100.0, 0.36, round, 0.0}, {0.05, 0.4, 0.5, bar, 0.001},
        {0.001, 3.0, 3.0, bar, 0.001},  {0.001, 100.0, 0.04, bar, 0.2},
        {0.4, 3.0, 3.0, bar, 0.001},
    };
    for (const case_& c : cases) {
        tap_junction t;
        t.height = 1.0;
        t.shape = c.shape;
        t.bar_thickness = c.thickness;
        t.rod_size = c.rod;
        // The end rod stands as far from its side wall as from the covers.
        t.rod_centre = c.shape == round ? 0.5 : 0.5 * (1.0 - c.thickness + c.rod);
        t.tap = c.tap;
        t.rod_length = c.tap + 1.0;
        t.housing_length = c.tap + 1.25;
        t.wire_diameter = c.wire;
        EXPECT_LT(junction_grid(t).nodes(), 300000u)
            << c.wire << " " << c.tap << " " << c.rod << " " << c.thickness;
    }
}

}  // namespace
}  // namespace brantover::endfield
