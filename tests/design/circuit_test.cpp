#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "design/circuit.hpp"
#include "design/prototype.hpp"
#include "filtermath/prototype_poles.hpp"

namespace brantover::design {
namespace {

constexpr double lossless_q = std::numeric_limits<double>::infinity();

filter_spec filter(response r, int n, double f0, double bw, double qu, double ripple = 0.1) {
    filter_spec f;
    f.resp = r;
    f.n = n;
    f.f0 = f0;
    f.bw = bw;
    f.qu = qu;
    f.ripple = ripple;
    return f;
}

int max_n(response r) { return max_resonators(r); }

const response all_responses[] = {response::chebyshev, response::butterworth, response::bessel,
                                  response::linear_phase};

TEST(Circuit, LosslessCircuitsConservePower) {
    for (const response r : all_responses) {
        for (const int n : {1, 2, 5, 10}) {
            const filter_spec f = filter(r, n, 1000.0, 50.0, lossless_q, 0.5);
            const auto g = element_values(f);
            for (double freq = 800.0; freq <= 1200.0; freq += 7.3) {
                for (const s_params s :
                     {bandpass_circuit(f, g, freq), bandstop_circuit(f, g, freq)}) {
                    EXPECT_NEAR(std::norm(s.s11) + std::norm(s.s21), 1.0, 1e-12);
                    EXPECT_NEAR(std::norm(s.s22) + std::norm(s.s12), 1.0, 1e-12);
                    EXPECT_EQ(s.s21, s.s12);
                }
            }
        }
    }
}

// At 0.1 % bandwidth the band edges lose the ripple (Chebyshev) or 3 dB (the
// others), in the bandpass and in the bandstop circuit. The edges are where
// f/Fo - Fo/f = -+FBW, a few parts in 10^7 beside Fo -+ BW/2: enough to move
// a steep twentieth-order skirt by a hundredth of a dB.
TEST(Circuit, LossAtTheBandEdgesIsTheEdgeLevel) {
    for (const response r : all_responses) {
        for (int n = 1; n <= max_n(r); ++n) {
            const filter_spec f = filter(r, n, 1000.0, 1.0, lossless_q, 0.25);
            const auto g = element_values(f);
            const double level = r == response::chebyshev ? -0.25 : -3.0103;
            const double half = f.bw / f.f0 / 2.0;
            const double low = f.f0 * (std::sqrt(1.0 + half * half) - half);
            for (const double edge : {low, low + f.bw}) {
                EXPECT_NEAR(loss_db(bandpass_circuit(f, g, edge).s21), level, 0.01)
                    << int(r) << " n " << n << " at " << edge;
                EXPECT_NEAR(loss_db(bandstop_circuit(f, g, edge).s21), level, 0.01)
                    << int(r) << " n " << n << " at " << edge;
            }
        }
    }
}

// The analysis's bandpass loss at Fo, from its own poles and sweep row.
double analysis_loss_at_f0(const filter_spec& f) {
    design_data dd;
    dd.iop = std::int32_t(f.resp);
    dd.n = f.n;
    dd.f0 = float(f.f0);
    dd.bw = float(f.bw);
    dd.ripple = float(f.ripple);
    dd.qu = float(f.qu);
    dd.tembw = float(f.bw / f.f0);
    dd.dwdw = float(1.0 / (f.bw * pi));
    prototype_poles pp;
    apoles(dd.iop, dd.n, pp, dd.ripple, dd.tembw, dd.qu);
    return evaluate(dd.f0, dd, pp).bpfl;
}

// Both are the loss of the uniformly dissipative prototype at its centre.
TEST(Circuit, LossAtCentreWithFiniteQMatchesTheAnalysis) {
    struct case_ {
        double bw, qu;
    };
    for (const case_ c : {case_{50.0, 1000.0}, case_{10.0, 3000.0}, case_{200.0, 150.0}}) {
        for (const response r : all_responses) {
            for (int n = 1; n <= max_n(r); ++n) {
                const filter_spec f = filter(r, n, 1000.0, c.bw, c.qu, 0.05);
                const double circuit = loss_db(bandpass_circuit(f, element_values(f), f.f0).s21);
                EXPECT_NEAR(circuit, analysis_loss_at_f0(f), 0.005)
                    << int(r) << " n " << n << " BW " << c.bw << " Q " << c.qu;
            }
        }
    }
}

TEST(Circuit, BandstopRejectsAtCentreAndPassesFarOff) {
    const filter_spec f = filter(response::butterworth, 4, 1000.0, 50.0, 1000.0);
    const auto g = element_values(f);
    EXPECT_LT(loss_db(bandstop_circuit(f, g, 1000.0).s21), -40.0);
    EXPECT_GT(loss_db(bandstop_circuit(f, g, 1500.0).s21), -0.01);
    // An even-order Chebyshev prototype passes 1/(1 + eps^2) at w = 0: the
    // bandstop's far passband shows the ripple through its transformer.
    const filter_spec c = filter(response::chebyshev, 4, 1000.0, 50.0, lossless_q, 0.5);
    EXPECT_NEAR(loss_db(bandstop_circuit(c, element_values(c), 1e5).s21), -0.5, 1e-3);
}

}  // namespace
}  // namespace brantover::design
