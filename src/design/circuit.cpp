// The circuit's response, frequency by frequency.
#include "design/circuit.hpp"

#include <cmath>

#include "design/coupled_resonators.hpp"

namespace brantover::design {

namespace {

using cplx = std::complex<double>;

// Bandpass variable f/Fo - Fo/f and the resonators' loss term 1/Qu
// (0 for lossless resonators).
double detuning(const filter_spec& f, double freq) { return freq / f.f0 - f.f0 / freq; }
double dissipation(const filter_spec& f) { return std::isinf(f.qu) ? 0.0 : 1.0 / f.qu; }

}  // namespace

s_params bandpass_circuit(const filter_spec& f, const std::vector<double>& g, double freq) {
    return chain_response(designed_chain(f, g), freq);
}

resonator_chain designed_chain(const filter_spec& f, const std::vector<double>& g) {
    const int n = f.n;
    const auto at = [&](int i) { return g[std::size_t(i)]; };
    resonator_chain c;
    c.f0 = f.f0;
    c.fbw = f.bw / f.f0;
    c.f.assign(std::size_t(n), f.f0);
    for (int i = 1; i < n; ++i) c.coupling_squared.push_back(1.0 / (at(i) * at(i + 1)));
    c.in = {at(0), at(1)};
    c.out = {at(n + 1), at(n)};
    c.loss = dissipation(f);
    return c;
}

s_params bandstop_circuit(const filter_spec& f, const std::vector<double>& g, double freq) {
    const int n = f.n;
    const double fbw = f.bw / f.f0;
    const cplx j(0.0, 1.0);
    const cplx branch_shape = j * detuning(f, freq) + dissipation(f);
    if (branch_shape == 0.0) {
        // Lossless branches all resonate at Fo and short the line: branch 1
        // at port 1, branch n at port 2 (behind the transformer it looks open).
        const double last = g[std::size_t(n) + 1];
        return {-1.0, 0.0, 0.0, std::fabs(last - 1.0) > 1e-9 ? 1.0 : -1.0};
    }
    // ABCD of the cascade, impedances normalized to Z0.
    cplx a = 1.0, b = 0.0, c = 0.0, d = 1.0;
    const auto then = [&](cplx a2, cplx b2, cplx c2, cplx d2) {
        const cplx na = a * a2 + b * c2, nb = a * b2 + b * d2;
        const cplx nc = c * a2 + d * c2, nd = c * b2 + d * d2;
        a = na, b = nb, c = nc, d = nd;
    };
    for (int i = 1; i <= n; ++i) {
        if (i > 1) then(0.0, j, j, 0.0);  // unit inverter: a quarter wavelength of Z0
        const double slope = 1.0 / (g[0] * g[std::size_t(i)] * fbw);
        then(1.0, 0.0, 1.0 / (slope * branch_shape), 1.0);
    }
    const double last = g[std::size_t(n) + 1];
    if (std::fabs(last - 1.0) > 1e-9) {
        const double zt = std::sqrt(last);  // quarter-wave transformer, as an inverter
        then(0.0, j * zt, j / zt, 0.0);
    }
    const cplx den = a + b + c + d;
    s_params s;
    s.s11 = (a + b - c - d) / den;
    s.s21 = s.s12 = 2.0 / den;  // reciprocal: AD - BC = 1
    s.s22 = (-a + b - c + d) / den;
    return s;
}

double loss_db(std::complex<double> s21) { return 10.0 * std::log10(std::norm(s21)); }

}  // namespace brantover::design
