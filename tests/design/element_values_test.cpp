#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>

#include "design/prototype.hpp"
#include "support/named_filter.hpp"

namespace brantover::design {
namespace {

filter_spec lossless(response r, int n, double ripple = 0.1) {
    return testing::named_filter(r, n, 1000.0, 50.0, HUGE_VAL, ripple);
}

struct anchor {
    const char* name;
    response resp;
    int n;
    double ripple;
    std::vector<double> g;  // g1 .. g(n+1)
};

// Published values, to four decimals. The linear-phase poles are tabulated
// to four decimals themselves, so one unit of the fourth decimal is allowed.
TEST(ElementValues, PublishedAnchors) {
    const anchor anchors[] = {
        {"butterworth_3", response::butterworth, 3, 0.0, {1.0, 2.0, 1.0, 1.0}},
        {"chebyshev_0.1dB_4",
         response::chebyshev,
         4,
         0.1,
         {1.1088, 1.3062, 1.7704, 0.8181, 1.3554}},
        {"bessel_3", response::bessel, 3, 0.0, {0.3374, 0.9705, 2.2034, 1.0}},
        {"linear_phase_4", response::linear_phase, 4, 0.0, {0.3363, 0.7963, 1.1428, 2.2459, 1.0}},
    };
    for (const anchor& a : anchors) {
        const std::vector<double> g = element_values(lossless(a.resp, a.n, a.ripple));
        ASSERT_EQ(g.size(), std::size_t(a.n) + 2) << a.name;
        EXPECT_EQ(g[0], 1.0) << a.name;
        for (std::size_t i = 0; i < a.g.size(); ++i)
            EXPECT_NEAR(g[i + 1], a.g[i], 1.0e-4) << a.name << " g" << i + 1;
    }
}

// The closed forms and the synthesis from the analysis's own single-precision
// poles describe one prototype: 5 significant digits for every order.
TEST(ElementValues, ClosedFormsAgreeWithSynthesisFromAnalysisPoles) {
    for (const double ripple : {0.01, 0.05, 0.1, 0.5, 1.0, 3.0}) {
        for (int n = 1; n <= 20; ++n) {
            const filter_spec f = lossless(response::chebyshev, n, ripple);
            const auto closed = element_values(f);
            const auto synth = element_values_from_poles(f);
            for (std::size_t i = 0; i < closed.size(); ++i)
                EXPECT_NEAR(synth[i] / closed[i], 1.0, 1e-5)
                    << "Chebyshev " << ripple << " dB n " << n << " g" << i;
        }
    }
    for (int n = 1; n <= 20; ++n) {
        const filter_spec f = lossless(response::butterworth, n);
        const auto closed = element_values(f);
        const auto synth = element_values_from_poles(f);
        for (std::size_t i = 0; i < closed.size(); ++i)
            EXPECT_NEAR(synth[i] / closed[i], 1.0, 1e-5) << "Butterworth n " << n << " g" << i;
    }
}

TEST(ElementValues, EvenChebyshevLoadAndEqualExternalQs) {
    for (int n = 2; n <= 20; n += 2) {
        const auto g = element_values(lossless(response::chebyshev, n, 0.5));
        EXPECT_GT(g[std::size_t(n) + 1], 1.0) << n;
        EXPECT_NEAR(g[0] * g[1], g[std::size_t(n)] * g[std::size_t(n) + 1], 1e-12) << n;
    }
}

// |S21|^2 of the prototype as the analysis forms it from the poles:
// t0 |E(0)|^2 / |E(jw)|^2.
double pole_transmission(const std::vector<std::complex<double>>& poles, double t0, double w) {
    double ratio = t0;
    for (const auto& p : poles) ratio *= std::norm(p) / std::norm(std::complex<double>(0.0, w) - p);
    return ratio;
}

// |S21|^2 of the ladder g1 (series) .. gn between a unit source and its
// load, from the element values alone (ABCD cascade).
double ladder_transmission(const std::vector<double>& g, double w) {
    using c = std::complex<double>;
    const int n = int(g.size()) - 2;
    c a = 1.0, b = 0.0, cc = 0.0, d = 1.0;
    for (int i = 1; i <= n; ++i) {
        const c x(0.0, w * g[std::size_t(i)]);
        if (i % 2 != 0) {  // series element: [1 x; 0 1]
            b += a * x;
            d += cc * x;
        } else {  // shunt element: [1 0; x 1]
            a += b * x;
            cc += d * x;
        }
    }
    // The load is g(n+1) as a conductance after a series element, as a
    // resistance after a shunt one.
    const double rl = n % 2 != 0 ? 1.0 / g[std::size_t(n) + 1] : g[std::size_t(n) + 1];
    return 4.0 * rl / std::norm(a * rl + b + cc * rl + d);
}

// No published table is used at n = 10: the synthesized ladder, evaluated
// from its element values alone, has the response of the poles to many
// digits, and 50 and 100 working digits give the same elements.
TEST(ElementValues, TabulatedResponsesHoldUpToTenPoles) {
    for (const response r : {response::bessel, response::linear_phase}) {
        for (int n = 2; n <= 10; ++n) {
            const filter_spec f = lossless(r, n);
            const auto poles = pole_list(analysis_poles(f), n);
            const auto g = element_values(f);
            for (const double w : {0.0, 0.3, 0.7, 1.0, 1.5, 2.5, 4.0}) {
                const double want = pole_transmission(poles, 1.0, w);
                EXPECT_NEAR(ladder_transmission(g, w) / want, 1.0, 1e-10)
                    << int(r) << " n " << n << " w " << w;
            }
            const auto fine = synthesize_g(poles, 1.0, reflection_zeros::off_axis, 100);
            for (std::size_t i = 0; i < g.size(); ++i)
                EXPECT_NEAR(g[i] / fine[i], 1.0, 1e-13) << int(r) << " n " << n << " g" << i;
        }
    }
}

// The closed forms put the band edge where the analysis's poles put it:
// their ladder has the poles' response, even order's mismatch included.
TEST(ElementValues, ClosedFormLaddersHaveThePolesResponse) {
    for (const int n : {1, 2, 3, 4, 7, 8}) {
        for (const response r : {response::chebyshev, response::butterworth}) {
            const filter_spec f = lossless(r, n, 0.5);
            const prototype_poles pp = analysis_poles(f);
            const double t0 = r == response::chebyshev && n % 2 == 0
                                  ? 1.0 / (1.0 + double(pp.eps) * double(pp.eps))
                                  : 1.0;
            const auto g = element_values(f);
            for (const double w : {0.0, 0.5, 1.0, 1.3})
                EXPECT_NEAR(ladder_transmission(g, w), pole_transmission(pole_list(pp, n), t0, w),
                            2e-6)
                    << int(r) << " n " << n << " w " << w;
        }
    }
}

// The same route holds at n = 20 for poles known to full precision, where a
// double-precision expansion from one end loses the last elements.
TEST(ElementValues, SynthesisFromFullPrecisionPolesMatchesClosedForms) {
    for (const int n : {10, 15, 20}) {
        std::vector<std::complex<double>> poles;
        for (int k = 1; k <= n; ++k) {
            const double angle = (2 * k - 1) * std::numbers::pi / (2 * n);
            poles.emplace_back(-std::sin(angle), std::cos(angle));
        }
        const auto g = synthesize_g(poles, 1.0, reflection_zeros::on_axis);
        const auto closed = butterworth_g(n);
        for (std::size_t i = 0; i < g.size(); ++i) EXPECT_NEAR(g[i], closed[i], 1e-12) << n;
    }
}

}  // namespace
}  // namespace brantover::design
