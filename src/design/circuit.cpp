// The circuit's response, frequency by frequency.
#include "design/circuit.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "design/complex_steps.hpp"
#include "design/coupled_resonators.hpp"

namespace brantover::design {

namespace {

using cplx = std::complex<double>;
using steps::big;
using steps::largest_part;
using steps::quotient;
using steps::small;

// Bandpass variable f/Fo - Fo/f and the resonators' loss term 1/Qu
// (0 for lossless resonators).
double detuning(const filter_spec& f, double freq) { return freq / f.f0 - f.f0 / freq; }
double dissipation(const filter_spec& f) { return std::isinf(f.qu) ? 0.0 : 1.0 / f.qu; }

// ABCD matrix of a two-port, impedances normalized to Z0.
struct abcd {
    cplx a = 1.0, b = 0.0, c = 0.0, d = 1.0;
};

// Scales the entries of a running product of ABCD matrices by 2^-400,
// exactly, while the largest is above 2^400, as steps::keep_in_range does
// a pair of minors; returns the power of two taken out.
int keep_in_range(abcd& m) {
    int taken = 0;
    while (std::max({largest_part(m.a), largest_part(m.b), largest_part(m.c), largest_part(m.d)}) >
           big) {
        m.a *= small, m.b *= small, m.c *= small, m.d *= small;
        taken += 400;
    }
    return taken;
}

// z times j t, for a real t.
cplx times_j(cplx z, double t) { return {-z.imag() * t, z.real() * t}; }

// m followed by a shunt admittance y: m [1 0; y 1].
void then_shunt(abcd& m, cplx y) {
    m.a += m.b * y;
    m.c += m.d * y;
}

// m followed by a lossless line of normalized impedance z, whose electrical
// length has the cosine c and the sine s: m [c  j z s; j s/z  c]. At a
// quarter wavelength (c = 0, s = 1) it is an impedance inverter.
void then_line(abcd& m, double z, double c, double s) {
    const abcd k = m;
    m.a = k.a * c + times_j(k.b, s / z);
    m.b = times_j(k.a, z * s) + k.b * c;
    m.c = k.c * c + times_j(k.d, s / z);
    m.d = times_j(k.c, z * s) + k.d * c;
}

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

s_params bandstop_circuit(const filter_spec& f, const std::vector<double>& g, double freq,
                          bandstop_lines lines) {
    const int n = f.n;
    const double fbw = f.bw / f.f0;
    const double r = dissipation(f), x = detuning(f, freq);
    const double last = g[std::size_t(n) + 1];
    const bool transformer = std::fabs(last - 1.0) > 1e-9;
    if (r == 0.0 && x == 0.0) {
        // Lossless branches all resonate at Fo and short the line: branch 1
        // at port 1, branch n at port 2 (behind the transformer, which is a
        // quarter wave at Fo in either model, it looks open).
        return {-1.0, 0.0, 0.0, transformer ? 1.0 : -1.0};
    }
    // A branch of slope parameter x_i (normalized) has the impedance
    // x_i (1/Qu + j detuning): its admittance is `shape` / x_i.
    const cplx shape = cplx(r, -x) / (r * r + x * x);
    // A quarter wavelength at Fo is pi/2; a TEM line's length is in
    // proportion to the frequency. Ideal inverters stay a quarter wave.
    double c = 0.0, sine = 1.0;
    if (lines == bandstop_lines::quarter_wave) {
        const double theta = std::numbers::pi / 2.0 * freq / f.f0;
        c = std::cos(theta);
        sine = std::sin(theta);
    }
    // Near Fo the branches nearly short the line and the entries grow like
    // the product of their admittances: kept in range as in the bandpass.
    int exponent = 0;
    abcd m;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) then_line(m, 1.0, c, sine);
        const double slope = 1.0 / (g[0] * g[std::size_t(i)] * fbw);
        then_shunt(m, shape / slope);
        exponent += keep_in_range(m);
    }
    if (transformer) then_line(m, std::sqrt(last), c, sine);
    const cplx den = m.a + m.b + m.c + m.d;
    s_params s;
    s.s11 = quotient(m.a + m.b - m.c - m.d, den);
    s.s21 = s.s12 = std::ldexp(1.0, -exponent) * quotient(2.0, den);  // reciprocal: AD - BC = 1
    s.s22 = quotient(-m.a + m.b - m.c + m.d, den);
    return s;
}

double loss_db(std::complex<double> s21) { return 20.0 * std::log10(std::abs(s21)); }

}  // namespace brantover::design
