// Element values of a doubly terminated all-pole ladder from its poles.
//
// E(s) is the monic polynomial of the poles; the reflection polynomial F(s)
// follows from |F(jw)|^2 = |E(jw)|^2 - K^2, and the ladder from the
// continued-fraction expansion of the input impedance (E + F)/(E - F) about
// infinity. The expansion subtracts nearly equal polynomials at every step
// and loses about a digit per element in double precision, so all of it is
// worked in 50 (or 100) decimal digits and only the element values are
// rounded to double.
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <boost/multiprecision/cpp_complex.hpp>
#include <stdexcept>

#include "design/prototype.hpp"

namespace brantover::design {

namespace {

namespace mp = boost::multiprecision;

template <class Real>
using poly = std::vector<Real>;  // coefficient k of s^k at index k

template <class Real>
poly<Real> multiply(const poly<Real>& a, const poly<Real>& b) {
    poly<Real> c(a.size() + b.size() - 1, Real(0));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) c[i + j] += a[i] * b[j];
    return c;
}

// The monic real polynomial with the given roots. The analysis's poles are
// conjugate only to their last single-precision digit, so the product's
// imaginary parts (of that size) are dropped.
template <class Real, class Complex>
poly<Real> from_roots(const std::vector<Complex>& roots) {
    std::vector<Complex> c{Complex(1)};
    for (const Complex& r : roots) {
        std::vector<Complex> next(c.size() + 1, Complex(0));
        for (std::size_t k = 0; k < c.size(); ++k) {
            next[k + 1] += c[k];
            next[k] -= r * c[k];
        }
        c = std::move(next);
    }
    poly<Real> p(c.size());
    for (std::size_t k = 0; k < c.size(); ++k) p[k] = c[k].real();
    return p;
}

// All roots of a polynomial with real coefficients (Aberth-Ehrlich
// iteration, which converges on every simple root together).
template <class Real, class Complex>
std::vector<Complex> roots_of(const poly<Real>& a) {
    const std::size_t m = a.size() - 1;
    std::vector<Complex> z(m);
    if (m == 0) return z;
    // Starting points on a circle of the roots' geometric mean radius,
    // turned off the real axis so no two start in symmetry.
    const Real radius = mp::pow(mp::abs(a[0] / a[m]), Real(1) / Real(int(m)));
    for (std::size_t k = 0; k < m; ++k) {
        const Real angle =
            Real(2) * mp::acos(Real(-1)) * (Real(int(k)) + Real(0.25)) / Real(int(m));
        z[k] = Complex(radius * mp::cos(angle), radius * mp::sin(angle));
    }
    const Real tolerance = std::numeric_limits<Real>::epsilon() * Real(1000);
    for (int iteration = 0; iteration < 2000; ++iteration) {
        Real largest_step = 0;
        for (std::size_t k = 0; k < m; ++k) {
            Complex value(a[m]), slope(0);
            for (std::size_t j = m; j-- > 0;) {
                slope = slope * z[k] + value;
                value = value * z[k] + Complex(a[j]);
            }
            if (value == Complex(0)) continue;
            const Complex newton = value / slope;
            Complex repulsion(0);
            for (std::size_t j = 0; j < m; ++j)
                if (j != k) repulsion += Complex(1) / (z[k] - z[j]);
            const Complex step = newton / (Complex(1) - newton * repulsion);
            z[k] -= step;
            const Real size = mp::abs(step) / (Real(1) + mp::abs(z[k]));
            if (size > largest_step) largest_step = size;
        }
        if (largest_step < tolerance) return z;
    }
    throw std::runtime_error("the reflection zeros did not converge");
}

// F monic with F(s)^2 = r(s), from the highest coefficients down; r's lower
// half is then matched to the precision of its upper half.
template <class Real>
poly<Real> square_root(const poly<Real>& r, int n) {
    poly<Real> f(std::size_t(n) + 1, Real(0));
    f[std::size_t(n)] = 1;
    for (int m = 1; m <= n; ++m) {
        Real sum = r[std::size_t(2 * n - m)];
        for (int i = n - m + 1; i <= n - 1; ++i)
            sum -= f[std::size_t(i)] * f[std::size_t(2 * n - m - i)];
        f[std::size_t(n - m)] = sum / Real(2);
    }
    return f;
}

template <class Real>
int degree(const poly<Real>& p) {
    for (std::size_t k = p.size(); k-- > 0;)
        if (p[k] != 0) return int(k);
    return -1;
}

// The first `count` elements of the continued-fraction expansion of
// (E + F)/(E - F) about infinity, E and F monic of the same degree.
template <class Real>
std::vector<Real> expand(const poly<Real>& e, const poly<Real>& f, int count) {
    const int n = int(e.size()) - 1;
    poly<Real> num(e.size()), den(e.size());
    for (std::size_t k = 0; k < e.size(); ++k) {
        num[k] = e[k] + f[k];
        den[k] = e[k] - f[k];
    }
    den[std::size_t(n)] = 0;
    std::vector<Real> elements;
    for (int k = 0; k < count; ++k) {
        const int dn = degree(num), dd = degree(den);
        if (dd < 0 || dn != dd + 1) throw std::runtime_error("the ladder expansion broke down");
        Real scale = 0;
        for (const Real& c : num)
            if (mp::abs(c) > scale) scale = mp::abs(c);
        const Real element = num[std::size_t(dn)] / den[std::size_t(dd)];
        for (int j = 0; j <= dd; ++j) num[std::size_t(j + 1)] -= element * den[std::size_t(j)];
        num[std::size_t(dn)] = 0;
        // |E|^2 - |F|^2 = K^2 cancels the next coefficient too, up to the
        // rounding of single-precision poles; the last element leaves the
        // termination.
        if (dd >= 1) {
            if (mp::abs(num[std::size_t(dn - 1)]) > Real(1e-4) * scale)
                throw std::runtime_error("the reflection polynomial does not fit the poles");
            num[std::size_t(dn - 1)] = 0;
        }
        elements.push_back(element);
        std::swap(num, den);
    }
    return elements;
}

template <class Real, class Complex>
std::vector<double> synthesize(const std::vector<std::complex<double>>& poles, double t0,
                               reflection_zeros zeros) {
    const int n = int(poles.size());
    std::vector<Complex> roots;
    for (const auto& p : poles) roots.emplace_back(Real(p.real()), Real(p.imag()));
    const poly<Real> e = from_roots<Real>(roots);

    poly<Real> e_minus = e;  // E(-s)
    for (std::size_t k = 1; k < e_minus.size(); k += 2) e_minus[k] = -e_minus[k];
    poly<Real> p = multiply(e, e_minus);  // E(s)E(-s) - K^2 below
    p[0] = t0 == 1.0 ? Real(0) : p[0] * (Real(1) - Real(t0));

    poly<Real> f;
    if (zeros == reflection_zeros::on_axis) {
        // Zeros on the axis come in pairs +-jw, so F(-s) = (-1)^n F(s).
        if (n % 2 != 0)
            for (auto& c : p) c = -c;
        f = square_root(p, n);
    } else {
        // F(s)F(-s) in x = -s^2, of degree n; its zeros at x = 0 give F a
        // zero at s = 0 each; every other zero x gives F the zero sqrt(-x)
        // of the right half plane, which puts the smaller elements next to
        // the source as published tables of these responses list them.
        poly<Real> q(std::size_t(n) + 1);
        for (int k = 0; k <= n; ++k)
            q[std::size_t(k)] = (k % 2 == 0 ? 1 : -1) * p[std::size_t(2 * k)];
        std::size_t at_zero = 0;
        while (at_zero < q.size() && q[at_zero] == 0) ++at_zero;
        const poly<Real> rest(q.begin() + std::ptrdiff_t(at_zero), q.end());
        std::vector<Complex> f_zeros(at_zero, Complex(0));
        for (const Complex& x : roots_of<Real, Complex>(rest)) f_zeros.push_back(mp::sqrt(-x));
        f = from_roots<Real>(f_zeros);
    }

    // Half of the ladder from each end: the expansion magnifies the
    // poles' rounding at every element, so no element is taken more than
    // n/2 elements deep.
    const int from_input = (n + 1) / 2;
    std::vector<double> g{1.0};
    for (const Real& element : expand(e, f, from_input))
        g.push_back(element.template convert_to<double>());

    // The load as the input sees it at w = 0, where series elements short
    // and shunt elements open.
    const Real load = (e[0] + f[0]) / (e[0] - f[0]);
    poly<Real> f_out = f;  // port 2 reflects (-1)^n F(-s)
    for (std::size_t k = 0; k < f_out.size(); ++k)
        if ((std::size_t(n) - k) % 2 != 0) f_out[k] = -f_out[k];
    const std::vector<Real> from_output = expand(e, f_out, n - from_input);
    g.resize(std::size_t(n) + 2);
    for (std::size_t k = 0; k < from_output.size(); ++k) {
        // Element i counted from the source: series (odd i) or shunt (even
        // i), scaled from the load's impedance level to the source's.
        const std::size_t i = std::size_t(n) - k;
        const Real value = i % 2 != 0 ? from_output[k] * load : from_output[k] / load;
        g[i] = value.template convert_to<double>();
    }
    // g(n+1) is the load's resistance after a shunt element, its conductance
    // after a series one.
    g[std::size_t(n) + 1] = (n % 2 == 0 ? load : Real(1) / load).template convert_to<double>();
    return g;
}

}  // namespace

std::vector<double> synthesize_g(const std::vector<std::complex<double>>& poles, double t0,
                                 reflection_zeros zeros, int digits) {
    if (digits == 100)
        return synthesize<mp::cpp_bin_float_100, mp::cpp_complex_100>(poles, t0, zeros);
    return synthesize<mp::cpp_bin_float_50, mp::cpp_complex_50>(poles, t0, zeros);
}

}  // namespace brantover::design
