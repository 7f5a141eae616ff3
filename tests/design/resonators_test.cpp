/*
 * Checks the bandpass and bandstop resonator designs against values worked by hand, for a
 * third-order lossless Butterworth and a fourth-order Chebyshev.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "design/resonators.hpp"

namespace brantover::design {
namespace {

filter_spec butterworth3() {
    filter_spec f;
    f.resp = response::butterworth;
    f.n = 3;
    f.f0 = 1000.0;
    f.bw = 50.0;
    // An infinite qu makes the filter lossless; with f0 1000 and bw 50 the fractional bandwidth is
    // 0.05.
    f.qu = std::numeric_limits<double>::infinity();
    return f;
}

// Worked by hand: g = 1, 1, 2, 1, 1; FBW 0.05; dw = 2 pi 50 MHz.
TEST(Resonators, ButterworthThirdOrderByHand) {
    const filter_spec f = butterworth3();
    const bandpass_design d = design_bandpass(f, {1.0, 1.0, 2.0, 1.0, 1.0});
    // The loaded Q is f0 / bw = 1000 / 50 = 20.
    EXPECT_DOUBLE_EQ(d.loaded_q, 20.0);
    EXPECT_DOUBLE_EQ(d.qe_in, 20.0);
    EXPECT_DOUBLE_EQ(d.qe_out, 20.0);
    EXPECT_DOUBLE_EQ(d.qe_in_bw, 50.0);
    ASSERT_EQ(d.k.size(), 2u);
    EXPECT_NEAR(d.k[0], 0.0353553, 1e-7);  // 0.05 / sqrt(2)
    EXPECT_NEAR(d.k[1], 0.0353553, 1e-7);
    // Scaled by f0: 0.0353553 × 1000 = 35.3553.
    EXPECT_NEAR(d.k_bw[0], 35.3553, 1e-4);
    // tau1 = 4 g1 / dw, tau2 = 4 g2 / dw, tau3 = 4 (g1 + g3) / dw.
    ASSERT_EQ(d.tuning_delay.size(), 3u);
    // 4 × 1 / (2π × 50) × 1000 = 12.7324; the doubled g2 doubles the next value.
    EXPECT_NEAR(d.tuning_delay[0], 12.7324, 1e-4);
    EXPECT_NEAR(d.tuning_delay[1], 25.4648, 1e-4);
    EXPECT_NEAR(d.tuning_delay[2], 25.4648, 1e-4);

    const bandstop_design s = design_bandstop(f, {1.0, 1.0, 2.0, 1.0, 1.0});
    ASSERT_EQ(s.slope.size(), 3u);
    // The slopes fall as g rises: 20 for g = 1 and 10 for g = 2; the 10 becomes 500 ohms on a
    // 50-ohm system.
    EXPECT_DOUBLE_EQ(s.slope[0], 20.0);
    EXPECT_DOUBLE_EQ(s.slope[1], 10.0);
    EXPECT_DOUBLE_EQ(s.slope_ohm[1], 500.0);
    EXPECT_EQ(s.transformer_ohm, 0.0);
}

TEST(Resonators, EvenChebyshevTransformerAndDelays) {
    filter_spec f = butterworth3();
    f.resp = response::chebyshev;
    f.n = 4;
    f.ripple = 0.1;
    const auto g = element_values(f);
    const bandpass_design d = design_bandpass(f, g);
    EXPECT_NEAR(d.qe_in, d.qe_out, 1e-9);
    // tau4 sums the even elements: 4 (g2 + g4) / dw.
    EXPECT_NEAR(d.tuning_delay[3], 1000.0 * 4.0 * (1.3062 + 0.8181) / (2.0 * M_PI * 50.0), 1e-3);
    // For even n the load element g5 is 1.3554, so the transformer is 50 √1.3554.
    EXPECT_NEAR(design_bandstop(f, g).transformer_ohm, 50.0 * std::sqrt(1.3554), 1e-3);
}

}  // namespace
}  // namespace brantover::design
