// The circuit's response, frequency by frequency.
#include "design/circuit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace brantover::design {

namespace {

using cplx = std::complex<double>;

// Room for the largest filter, so that a frequency needs no allocation.
constexpr std::size_t most = 22;

// Bandpass variable f/Fo - Fo/f and the resonators' loss term 1/Qu
// (0 for lossless resonators).
double detuning(const filter_spec& f, double freq) { return freq / f.f0 - f.f0 / freq; }
double dissipation(const filter_spec& f) { return std::isinf(f.qu) ? 0.0 : 1.0 / f.qu; }

// a / b by Smith's method: no square of |b| that could overflow or vanish,
// and without the checks for infinite and not-a-number parts of the
// library's complex division (the pivots here are never either), which
// would take half the time of a Touchstone point.
cplx quotient(cplx a, cplx b) {
    const double ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
    if (std::fabs(br) >= std::fabs(bi)) {
        const double r = bi / br, den = br + bi * r;
        return {(ar + ai * r) / den, (ai - ar * r) / den};
    }
    const double r = br / bi, den = br * r + bi;
    return {(ar * r + ai) / den, (ai * r - ar) / den};
}

double largest_part(cplx z) { return std::max(std::fabs(z.real()), std::fabs(z.imag())); }

// Scales a pair of neighbouring minors by 2^-400, exactly, while the later
// is above 2^400, or by 2^400 while both are below 2^-400; returns the
// power of two taken out (the ratio of the two never changes).
constexpr double big = 0x1p400, small = 0x1p-400;

// a b without the library's checks for infinite and not-a-number parts,
// which never arise here.
cplx product(cplx a, cplx b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

int keep_in_range(cplx& later, cplx& earlier) {
    int taken = 0;
    while (largest_part(later) > big) {
        later *= small, earlier *= small;
        taken += 400;
    }
    while (largest_part(later) < small && largest_part(earlier) < small &&
           (later != 0.0 || earlier != 0.0)) {
        later *= big, earlier *= big;
        taken -= 400;
    }
    return taken;
}

// ABCD matrix of a two-port, impedances normalized to Z0.
struct abcd {
    cplx a = 1.0, b = 0.0, c = 0.0, d = 1.0;
};

// The same for the entries of a running product of ABCD matrices.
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
    const int n = f.n;
    const auto at = [&](int i) { return g[std::size_t(i)]; };
    const double fbw = f.bw / f.f0;
    const cplx p(dissipation(f) / fbw, detuning(f, freq) / fbw);
    const double q_in = 1.0 / (at(0) * at(1)), q_out = 1.0 / (at(n) * at(n + 1));

    // A = [q] + p[U] - j[m] is tridiagonal with diagonal d_i and
    // off-diagonal -j m(i,i+1), whose products are -m^2. Its leading
    // principal minors (continuants) theta_i = d_i theta_(i-1) +
    // m^2(i-1,i) theta_(i-2), and the trailing ones phi_i alike from the far
    // end, give the three entries of its inverse that the ports see:
    //   x11 = phi_2 / phi_1,  xnn = theta_(n-1) / theta_n,
    //   xn1 = j^(n-1) m(1,2) ... m(n-1,n) / theta_n,
    // with no division on the way (a division per resonator took most of a
    // Touchstone point's time). Far from Fo the minors grow like |p|^n: they
    // are kept in range by exact powers of two, counted in `exponent`.
    std::array<cplx, most> d;
    for (int i = 1; i <= n; ++i) d[std::size_t(i)] = p;
    d[1] += q_in;
    d[std::size_t(n)] += q_out;
    std::array<double, most> m2{};  // m(i,i+1)^2
    double product_m2 = 1.0;
    for (int i = 1; i < n; ++i) {
        m2[std::size_t(i)] = 1.0 / (at(i) * at(i + 1));
        product_m2 *= m2[std::size_t(i)];
    }

    // The two recurrences run side by side: neither waits on the other.
    int exponent = 0;
    cplx theta_before = 1.0, theta = d[1];
    cplx phi_after = 1.0, phi = d[std::size_t(n)];
    for (int i = 2, k = n - 1; i <= n; ++i, --k) {
        const cplx theta_next =
            product(d[std::size_t(i)], theta) + m2[std::size_t(i - 1)] * theta_before;
        const cplx phi_next = product(d[std::size_t(k)], phi) + m2[std::size_t(k)] * phi_after;
        theta_before = theta, theta = theta_next;
        phi_after = phi, phi = phi_next;
        // Four steps grow a minor by less than 2^220 (|d| stays below 2^54
        // within the ranges the tool allows): checked every fourth step.
        if (i % 4 == 0 || i == n) {
            exponent += keep_in_range(theta, theta_before);
            keep_in_range(phi, phi_after);
        }
    }
    const cplx x11 = quotient(phi_after, phi);
    const cplx xnn = quotient(theta_before, theta);
    // j^(n-1) rotates by a quarter turn per coupling.
    static constexpr cplx turns[] = {{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}};
    const cplx xn1 =
        std::ldexp(1.0, -exponent) * quotient(turns[(n - 1) % 4] * std::sqrt(product_m2), theta);

    s_params s;
    s.s21 = s.s12 = 2.0 / std::sqrt(at(0) * at(1) * at(n) * at(n + 1)) * xn1;
    s.s11 = 1.0 - 2.0 * q_in * x11;
    s.s22 = 1.0 - 2.0 * q_out * xnn;
    return s;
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
