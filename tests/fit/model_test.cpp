#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "fit/model.hpp"
#include "support/named_filter.hpp"

namespace brantover::fit {
namespace {

design::filter_spec chebyshev(int n, double f0, double bw) {
    return testing::lossless_chebyshev(n, f0, bw, 0.1);
}

// The model's derivatives against central differences of its response,
// for the narrow-band model and for TEM lines of either kind.
TEST(FitModel, DerivativesMatchDifferences) {
    const design::filter_spec f = chebyshev(5, 2000.0, 80.0);
    const unknowns at{5};
    const std::vector<double> p = {0.08, -0.05, 0.02, 0.1,  -0.07,  // resonators
                                   1.05, 0.72,  0.69, 0.95,         // couplings
                                   1.1,  0.9,   0.03};              // Qe FBW, loss
    response_workspace w;
    point_response r;
    for (const resonator_lines model :
         {narrow_band_model, quarter_wave_model, resonator_lines{40.0},
          resonator_lines{90.0, 9.0, 12.0}, resonator_lines{45.0, 8.0, 6.0}})
        for (const double freq : {1920.0, 1985.0, 2003.0, 2050.0}) {
            respond(chain_of(f, p), model, at, freq, w, r);
            for (int k = 0; k < at.size(); ++k) {
                const double h = 1e-6;
                auto up = p, down = p;
                up[std::size_t(k)] += h;
                down[std::size_t(k)] -= h;
                const design::s_params a = model_response(chain_of(f, up), model, freq);
                const design::s_params b = model_response(chain_of(f, down), model, freq);
                const auto near = [&](cplx analytic, cplx da, cplx db) {
                    EXPECT_LT(std::abs(analytic - (da - db) / (2.0 * h)),
                              1e-6 * (1.0 + std::abs(analytic)))
                        << "unknown " << k << " at " << freq << " theta0 " << model.theta0_deg;
                };
                near(r.d11[std::size_t(k)], a.s11, b.s11);
                near(r.d21[std::size_t(k)], a.s21, b.s21);
                near(r.d22[std::size_t(k)], a.s22, b.s22);
            }
        }
}

// At Fo, with every resonator tuned there, TEM lines are the narrow-band
// model, the unknowns meaning the same in both; their ports, on the rods,
// reflect with the opposite sign of an inverter's.
TEST(FitModel, LinesAgreeWithTheNarrowBandModelAtFo) {
    const design::filter_spec f = chebyshev(4, 1000.0, 50.0);
    const std::vector<double> p = {0.0, 0.0, 0.0, 0.0, 0.9, 0.7, 0.8, 1.2, 0.8, 0.01};
    const design::resonator_chain c = chain_of(f, p);
    const design::s_params lumped = model_response(c, narrow_band_model, 1000.0);
    for (const resonator_lines model :
         {quarter_wave_model, resonator_lines{45.0}, resonator_lines{45.0, 8.0, 11.0}}) {
        const design::s_params s = model_response(c, model, 1000.0);
        // Untapped, exactly the opposite; a tap's stub turns the phases
        // besides.
        if (model.tap_in_deg == 0.0) {
            EXPECT_LT(std::abs(s.s11 + lumped.s11), 1e-12);
            EXPECT_LT(std::abs(s.s21 - lumped.s21), 1e-12);
        }
        EXPECT_LT(std::abs(std::abs(s.s11) - std::abs(lumped.s11)), 1e-12) << model.theta0_deg;
        EXPECT_LT(std::abs(std::abs(s.s21) - std::abs(lumped.s21)), 1e-12) << model.theta0_deg;
        EXPECT_LT(std::abs(std::abs(s.s22) - std::abs(lumped.s22)), 1e-12) << model.theta0_deg;
    }
}

// A line of length l at a port delays a wave by l / c each way.
TEST(FitModel, PortLinesAreAirLines) {
    const design::filter_spec f = chebyshev(3, 1000.0, 50.0);
    const std::vector<double> p = {0.0, 0.1, -0.1, 1.0, 1.0, 1.0, 1.0, 0.02};
    const design::resonator_chain c = chain_of(f, p);
    const double freq = 1012.5e6, c0 = 299792458.0;
    const design::s_params bare = measured_response(c, {}, freq);
    const design::s_params lined = measured_response(c, {150.0, 40.0}, freq);
    const auto turn = [&](double metres) {
        return std::polar(1.0, -2.0 * std::numbers::pi * freq * metres / c0);
    };
    EXPECT_LT(std::abs(lined.s11 - bare.s11 * turn(0.300)), 1e-12);
    EXPECT_LT(std::abs(lined.s21 - bare.s21 * turn(0.190)), 1e-12);
    EXPECT_LT(std::abs(lined.s12 - bare.s12 * turn(0.190)), 1e-12);
    EXPECT_LT(std::abs(lined.s22 - bare.s22 * turn(0.080)), 1e-12);
}

// The unknowns read back from their chain, and the mirror image twice is
// the filter itself.
TEST(FitModel, UnknownsRoundTrip) {
    const design::filter_spec f = chebyshev(4, 1000.0, 50.0);
    const unknowns at{4};
    const std::vector<double> p = {0.1, -0.2, 0.05, 0.0, 0.9, 0.7, 0.8, 1.2, 0.8, 0.01};
    const std::vector<double> back = unknowns_of(f, chain_of(f, p));
    for (std::size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(back[k], p[k], 1e-12) << k;
    const std::vector<double> m = mirrored(at, p);
    EXPECT_EQ(m[std::size_t(at.u(1))], p[std::size_t(at.u(4))]);
    EXPECT_EQ(m[std::size_t(at.m(1))], p[std::size_t(at.m(3))]);
    EXPECT_EQ(m[std::size_t(at.e_in())], p[std::size_t(at.e_out())]);
    EXPECT_EQ(mirrored(at, m), p);
}

}  // namespace
}  // namespace brantover::fit
