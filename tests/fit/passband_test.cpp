#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "design/coupled_resonators.hpp"
#include "design/prototype.hpp"
#include "fit/passband.hpp"
#include "fit_fixture.hpp"
#include "support/named_filter.hpp"

namespace brantover::fit {
namespace {

struct response_at {
    std::vector<double> freq_hz;
    std::vector<std::complex<double>> s11, s21, s22;
};

response_at designed_response(const design::filter_spec& f, const std::vector<double>& freq_hz) {
    const design::resonator_chain c = design::designed_chain(f, design::element_values(f));
    response_at r;
    r.freq_hz = freq_hz;
    for (const double freq : freq_hz) {
        const design::s_params s = design::chain_response(c, freq * 1e-6);
        r.s11.push_back(s.s11);
        r.s21.push_back(s.s21);
        r.s22.push_back(s.s22);
    }
    return r;
}

// The 3 dB edges of lossless designs against the prototype's closed form:
// |S21|^2 = 1 / (1 + eps^2 T_n(W)^2) is one half at W = cosh(acosh(1/eps)/n),
// and at W = 1 for a Butterworth design, where W = (f/Fo - Fo/f) / FBW. A
// Chebyshev design shows its n reflection zeros, a Butterworth one its n
// zeros at Fo as one.
TEST(FitPassband, EdgesAndZerosOfDesigns) {
    struct case_ {
        response resp;
        int n;
        double bw;
        int zeros;
    };
    for (const case_ c :
         {case_{response::chebyshev, 3, 50.0, 3}, case_{response::chebyshev, 5, 10.0, 5},
          case_{response::chebyshev, 8, 200.0, 8}, case_{response::butterworth, 5, 50.0, 1}}) {
        const design::filter_spec f =
            brantover::testing::named_filter(c.resp, c.n, 1000.0, c.bw, HUGE_VAL, 0.1);
        const response_at r = designed_response(f, testing::default_sweep(f));
        const passband p = passband_of(r.freq_hz, r.s21, r.s11, r.s22);

        const double eps = std::sqrt(std::pow(10.0, 0.1 / 10.0) - 1.0);
        const double w =
            c.resp == response::chebyshev ? std::cosh(std::acosh(1.0 / eps) / c.n) : 1.0;
        const auto edge_mhz = [&](double x) { return f.f0 * (x + std::sqrt(x * x + 4.0)) / 2.0; };
        const double x = w * f.bw / f.f0;
        SCOPED_TRACE("n " + std::to_string(c.n) + ", BW " + std::to_string(c.bw));
        EXPECT_NEAR(p.low_hz * 1e-6, edge_mhz(-x), 1e-3 * f.bw);
        EXPECT_NEAR(p.high_hz * 1e-6, edge_mhz(x), 1e-3 * f.bw);
        EXPECT_FALSE(p.open_below || p.open_above);
        EXPECT_EQ(p.reflection_zeros, c.zeros);
    }
}

// Noise of up to 0.009 on S11 and S22, less than half the dip a zero must
// show, adds no zero however it falls; a band that begins inside the
// passband leaves it open there.
TEST(FitPassband, NoiseAndACutBand) {
    const testing::design_case d = testing::chebyshev(5, 50.0);
    response_at r = designed_response(d.f, testing::default_sweep(d.f));
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
    for (auto* s : {&r.s11, &r.s22})
        for (std::complex<double>& v : *s) v += std::polar(0.009, phase(random));
    EXPECT_EQ(passband_of(r.freq_hz, r.s21, r.s11, r.s22).reflection_zeros, 5);

    response_at upper;
    for (std::size_t k = 0; k < r.freq_hz.size(); ++k) {
        if (r.freq_hz[k] < 1010e6) continue;
        upper.freq_hz.push_back(r.freq_hz[k]);
        upper.s11.push_back(r.s11[k]);
        upper.s21.push_back(r.s21[k]);
        upper.s22.push_back(r.s22[k]);
    }
    const passband p = passband_of(upper.freq_hz, upper.s21, upper.s11, upper.s22);
    EXPECT_TRUE(p.open_below);
    EXPECT_FALSE(p.open_above);
    EXPECT_EQ(p.low_hz, upper.freq_hz.front());
}

}  // namespace
}  // namespace brantover::fit
