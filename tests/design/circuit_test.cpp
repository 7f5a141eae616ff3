#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "design/circuit.hpp"
#include "design/prototype.hpp"
#include "filtermath/prototype_poles.hpp"
#include "support/named_filter.hpp"

namespace brantover::design {
namespace {

constexpr double lossless_q = std::numeric_limits<double>::infinity();

filter_spec filter(response r, int n, double f0, double bw, double qu, double ripple = 0.1) {
    return testing::named_filter(r, n, f0, bw, qu, ripple);
}

int max_n(response r) { return kind_of(r).max_n; }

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
double analysis_loss_at_f0(const filter_spec& f) { return analysis_row(f, f.f0).bpfl; }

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

// Bandstop filters of two branches on real quarter-wave lines, worked by
// hand. Branch i of slope x_i = 1/(g0 gi FBW) has the admittance
// y_i = 1/(x_i (1/Qu + j(f/Fo - Fo/f))); the line of Z0 between the branches
// has the length theta = (pi/2) f/Fo, its cosine c and sine s.
TEST(Circuit, QuarterWaveBandstopByHand) {
    using cplx = std::complex<double>;
    const cplx j(0.0, 1.0);
    const auto branch = [&](const filter_spec& f, double g, double freq) {
        const double slope = 1.0 / (g * f.bw / f.f0);
        const double loss = std::isinf(f.qu) ? 0.0 : 1.0 / f.qu;
        return 1.0 / (slope * (loss + j * (freq / f.f0 - f.f0 / freq)));
    };
    for (const double ratio : {1.0, 0.97, 0.995, 1.01, 1.3}) {
        SCOPED_TRACE("at " + std::to_string(ratio) + " Fo");
        // Butterworth, n = 2, Qu 500: g1 = g2 = sqrt 2, no transformer. The
        // cascade y1 | line | y2 sums its ABCD entries to
        //   c (2 + y1 + y2) + j s (2 + y1 + y2 + y1 y2).
        const filter_spec b = filter(response::butterworth, 2, 1000.0, 50.0, 500.0);
        const double freq = ratio * b.f0;
        const double theta = std::numbers::pi / 2.0 * ratio;
        const double c = std::cos(theta), s = std::sin(theta);
        const cplx y1 = branch(b, std::sqrt(2.0), freq), y2 = branch(b, std::sqrt(2.0), freq);
        const cplx sum = c * (2.0 + y1 + y2) + j * s * (2.0 + y1 + y2 + y1 * y2);
        const auto g = element_values(b);
        EXPECT_NEAR(
            std::abs(bandstop_circuit(b, g, freq, bandstop_lines::quarter_wave).s21 - 2.0 / sum),
            0.0, 1e-12);

        // Chebyshev 0.5 dB, n = 2, lossless: the load reaches port 1 through
        // the transformer of Z0 sqrt(g3), branch 2, the line and branch 1,
        // each impedance carried along a line by
        //   z_in = z_line (z c + j z_line s) / (z_line c + j z s).
        const filter_spec t = filter(response::chebyshev, 2, 1000.0, 50.0, lossless_q, 0.5);
        const auto gt = element_values(t);
        const auto along = [&](cplx z, double z_line) {
            return z_line * (z * c + j * z_line * s) / (z_line * c + j * z * s);
        };
        cplx z = along(1.0, std::sqrt(gt[3]));
        if (ratio != 1.0) {  // at Fo branch 2 shorts the line: S11 = -1 by branch 1 alone
            z = 1.0 / (1.0 / z + branch(t, gt[2], freq));
            z = 1.0 / (1.0 / along(z, 1.0) + branch(t, gt[1], freq));
            const s_params p = bandstop_circuit(t, gt, freq, bandstop_lines::quarter_wave);
            EXPECT_NEAR(std::abs(p.s11 - (z - 1.0) / (z + 1.0)), 0.0, 1e-12);
            EXPECT_NEAR(std::norm(p.s21), 1.0 - std::norm(p.s11), 1e-12);
        }
    }
    // At Fo the lines are the ideal inverters; off Fo the two models part,
    // by about a tenth of a dB at the band edges of a 5 % filter.
    const filter_spec c = filter(response::chebyshev, 4, 1000.0, 50.0, 2000.0, 0.1);
    const auto g = element_values(c);
    const auto loss = [&](double freq, bandstop_lines lines) {
        return loss_db(bandstop_circuit(c, g, freq, lines).s21);
    };
    EXPECT_NEAR(loss(1000.0, bandstop_lines::quarter_wave),
                loss(1000.0, bandstop_lines::ideal_inverters), 1e-9);
    EXPECT_GT(std::fabs(loss(975.0, bandstop_lines::quarter_wave) -
                        loss(975.0, bandstop_lines::ideal_inverters)),
              0.05);
}

}  // namespace
}  // namespace brantover::design
