#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "design/coupled_resonators.hpp"
#include "fit/findings.hpp"
#include "fit/measured_band.hpp"
#include "fit/passband.hpp"
#include "fit_fixture.hpp"

namespace brantover::fit {
namespace {

using testing::chebyshev;
using testing::design_case;

// The band of a measurement that is exactly the chain given, its passband
// taken as the design's: the findings on that chain match the measurement
// to rounding, and only its values or the solver can refuse it.
measured_band exactly(const design::resonator_chain& c, const design_case& d) {
    measured_band b;
    b.low_hz = 925e6;
    b.high_hz = 1075e6;
    b.freq_hz = testing::default_sweep(d.f, 301);
    for (const double freq : b.freq_hz) {
        const design::s_params s = design::chain_response(c, freq * 1e-6);
        b.freq_mhz.push_back(freq * 1e-6);
        b.s11.push_back(s.s11);
        b.s21.push_back(s.s21);
        b.s12.push_back(s.s12);
        b.s22.push_back(s.s22);
    }
    b.measured = b.designed = passband{971e6, 1029e6, false, false, 5};
    return b;
}

// Each value a filter of the design's kind cannot have is named, with where
// the fit put it (the design's Chebyshev 0.1 dB values from the published
// g1 1.1468, g2 1.3712: k(1,2) = FBW / sqrt(g1 g2) = 0.039872, Qe = g1 / FBW
// = 22.936); values inside the ranges, up to a factor of two off the
// design, stand; a solver short of a minimum is said so, the model's
// residual beside it.
TEST(FitRefusal, ValuesOutOfTheirRangesNamed) {
    const design_case d = chebyshev(5, 50.0);
    struct case_ {
        const char* what;
        std::function<void(design::resonator_chain&, solver_stop&)> change;
        const char* says;  // nullptr: the fit stands
    };
    const auto k_times = [](int i, double factor) {
        return [=](design::resonator_chain& c, solver_stop&) {
            c.coupling_squared[std::size_t(i)] *= factor * factor;
        };
    };
    const case_ cases[] = {
        {"a resonator below zero",
         [](design::resonator_chain& c, solver_stop&) { c.f[1] = -965.6; },
         "the fit puts resonator 2 at -965.6 MHz, a frequency no resonator has"},
        {"a resonator out of the band's reach",
         [](design::resonator_chain& c, solver_stop&) { c.f[3] = 1126.0; },
         "the fit puts resonator 4 at 1126 MHz, beyond what the band can place (875 MHz to 1125 "
         "MHz)"},
        {"a coupling above one",
         [](design::resonator_chain& c, solver_stop&) {
             c.coupling_squared[2] = 1.2 * 1.2 / (c.fbw * c.fbw);
         },
         "the fit puts k(3,4) at 1.2, a coupling no pair of resonators has"},
        {"a coupling twice and a half the design's", k_times(0, 2.5),
         "the fit puts k(1,2) at 0.0996808, 2.5 times the design's 0.0398723: the measurement is "
         "not of this filter"},
        {"an external Q under half the design's",
         [](design::resonator_chain& c, solver_stop&) { c.out.resonator *= 0.45; },
         "the fit puts the output's external Q at 10.3213, 0.45 times the design's 22.9363: the "
         "measurement is not of this filter"},
        {"a solver stopped short",
         [](design::resonator_chain&, solver_stop& s) {
             s.at_minimum = false;
             s.iterations = 37;
         },
         "the solver stopped short of a minimum after 37 iterations, though the model came to rms "
         "|dS21| -300.0 dB and |dS11| -300.0 dB over 925 MHz to 1075 MHz; values short of a "
         "minimum are not given"},
        {"everything within its range",
         [](design::resonator_chain& c, solver_stop&) {
             c.f[0] = 1124.0;
             c.coupling_squared[1] *= 1.95 * 1.95;
             c.in.resonator *= 0.52;
         },
         nullptr},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        design::resonator_chain chain = design::designed_chain(d.f, d.g);
        solver_stop solver{true, 12, false};
        c.change(chain, solver);
        const fit_result r = findings(d.f, d.g, exactly(chain, d), narrow_band_model, nullptr,
                                      chain, {}, solver, {});
        if (!c.says) {
            EXPECT_TRUE(r.converged) << r.refusal;
            EXPECT_EQ(r.resonators.size(), 5u);
            continue;
        }
        EXPECT_FALSE(r.converged);
        EXPECT_EQ(r.refusal, c.says);
        EXPECT_TRUE(r.resonators.empty() && r.k.empty() && r.advice.empty());
    }
}

}  // namespace
}  // namespace brantover::fit
