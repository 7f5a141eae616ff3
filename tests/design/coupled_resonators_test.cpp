#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <vector>

#include "design/coupled_resonators.hpp"

namespace brantover::design {
namespace {

using cplx = std::complex<double>;

// A detuned, unequally coupled chain of four, Fo 1000 MHz, FBW 5 %.
resonator_chain detuned_chain(double loss) {
    resonator_chain c;
    c.f0 = 1000.0;
    c.fbw = 0.05;
    c.f = {1004.0, 993.5, 1001.0, 1010.0};
    c.coupling_squared = {0.81, 0.36, 0.64};
    c.in = {1.0, 1.1};
    c.out = {1.3, 0.7};
    c.loss = loss;
    return c;
}

// The full matrix A of the chain, built entry by entry.
std::vector<std::vector<cplx>> matrix_of(const resonator_chain& c, double freq) {
    const std::size_t n = c.f.size();
    std::vector<std::vector<cplx>> a(n, std::vector<cplx>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        a[i][i] = cplx(c.loss, freq / c.f[i] - c.f[i] / freq) / c.fbw;
    a[0][0] += 1.0 / (c.in.termination * c.in.resonator);
    a[n - 1][n - 1] += 1.0 / (c.out.termination * c.out.resonator);
    for (std::size_t i = 0; i + 1 < n; ++i)
        a[i][i + 1] = a[i + 1][i] = cplx(0.0, -std::sqrt(c.coupling_squared[i]));
    return a;
}

// The returned columns solve A x = e1 and A y = en.
TEST(CoupledResonators, ColumnsSolveTheChainMatrix) {
    const resonator_chain c = detuned_chain(0.002);
    std::vector<cplx> x(4), y(4);
    const chain_columns columns{x, y};
    for (const double freq : {930.0, 990.0, 1000.0, 1012.5, 1080.0}) {
        chain_response(c, freq, &columns);
        const auto a = matrix_of(c, freq);
        for (std::size_t i = 0; i < 4; ++i) {
            cplx ax = 0.0, ay = 0.0;
            for (std::size_t j = 0; j < 4; ++j) {
                ax += a[i][j] * x[j];
                ay += a[i][j] * y[j];
            }
            EXPECT_LT(std::abs(ax - (i == 0 ? 1.0 : 0.0)), 1e-12) << freq << " row " << i;
            EXPECT_LT(std::abs(ay - (i == 3 ? 1.0 : 0.0)), 1e-12) << freq << " row " << i;
        }
    }
}

// A lossless detuned chain is still a lossless reciprocal two-port:
// S unitary, S21 = S12.
TEST(CoupledResonators, LosslessDetunedChainIsUnitary) {
    const resonator_chain c = detuned_chain(0.0);
    for (double freq = 900.0; freq <= 1100.0; freq += 3.7) {
        const s_params s = chain_response(c, freq);
        EXPECT_NEAR(std::norm(s.s11) + std::norm(s.s21), 1.0, 1e-12);
        EXPECT_NEAR(std::norm(s.s22) + std::norm(s.s12), 1.0, 1e-12);
        EXPECT_LT(std::abs(s.s11 * std::conj(s.s12) + s.s21 * std::conj(s.s22)), 1e-12);
        EXPECT_EQ(s.s21, s.s12);
    }
}

// One resonator at f1 between external Qs Qe1, Qe2 with unloaded Q Qu:
// S21 = (2 / sqrt(Qe1 Qe2)) / (1/Qe1 + 1/Qe2 + 1/Qu + j (f/f1 - f1/f)).
TEST(CoupledResonators, OneResonatorIsTheClosedForm) {
    resonator_chain c;
    c.f0 = 1000.0;
    c.fbw = 0.02;
    c.f = {1003.0};
    c.in = {1.0, 0.9};
    c.out = {1.0, 1.2};
    c.loss = 1.0 / 800.0;
    const double qe1 = 0.9 / 0.02, qe2 = 1.2 / 0.02;
    for (const double freq : {980.0, 1003.0, 1011.0}) {
        const cplx den(1.0 / qe1 + 1.0 / qe2 + 1.0 / 800.0, freq / 1003.0 - 1003.0 / freq);
        const s_params s = chain_response(c, freq);
        EXPECT_LT(std::abs(s.s21 - 2.0 / std::sqrt(qe1 * qe2) / den), 1e-13);
        EXPECT_LT(std::abs(s.s11 - (1.0 - 2.0 / qe1 / den)), 1e-13);
        EXPECT_LT(std::abs(s.s22 - (1.0 - 2.0 / qe2 / den)), 1e-13);
    }
}

// The chain turned round is the same filter seen from the other port.
TEST(CoupledResonators, ReversedChainSwapsThePorts) {
    const resonator_chain c = detuned_chain(0.003);
    resonator_chain r = c;
    r.f.assign(c.f.rbegin(), c.f.rend());
    r.coupling_squared.assign(c.coupling_squared.rbegin(), c.coupling_squared.rend());
    std::swap(r.in, r.out);
    for (const double freq : {950.0, 1000.0, 1030.0}) {
        const s_params s = chain_response(c, freq), t = chain_response(r, freq);
        EXPECT_LT(std::abs(s.s11 - t.s22), 1e-13);
        EXPECT_LT(std::abs(s.s22 - t.s11), 1e-13);
        EXPECT_LT(std::abs(s.s21 - t.s21), 1e-13);
    }
}

// Far beyond any filter (a resonator tuned to almost nothing, a coupling of
// 2^60) the chain has no response, and the minors are not scaled for ever;
// a chain whose couplings do not join its resonators is refused.
TEST(CoupledResonators, ChainBeyondAnyFilter) {
    resonator_chain c = detuned_chain(0.0);
    c.f[2] = 1e-300;
    EXPECT_TRUE(std::isnan(chain_response(c, 1000.0).s21.real()));
    c = detuned_chain(0.0);
    c.coupling_squared[1] = 0x1p60;
    EXPECT_TRUE(std::isnan(chain_response(c, 1000.0).s11.real()));
    c = detuned_chain(0.0);
    c.coupling_squared.pop_back();
    EXPECT_THROW(chain_response(c, 1000.0), std::invalid_argument);
}

}  // namespace
}  // namespace brantover::design
