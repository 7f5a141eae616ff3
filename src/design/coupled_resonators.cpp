// The response of a chain of coupled resonators, frequency by frequency.
#include "design/coupled_resonators.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "design/complex_steps.hpp"

namespace brantover::design {

namespace {

using cplx = std::complex<double>;
using steps::keep_in_range;
using steps::product;
using steps::quotient;

// Room for the largest filter, indexed from 1, so that a frequency needs
// no allocation.
constexpr std::size_t most = most_resonators + 2;

// The minors are kept in range on the bound below: every entry of A, and
// every squared coupling, within 2^54. Far beyond any filter, where a
// search for one may stray, the chain has no response.
constexpr double largest_entry = 0x1p54;

// The two columns of the inverse by elimination: from the far end the
// pivots D_i = d_i + m^2(i,i+1) / D_(i+1), from the near end F_i = d_i +
// m^2(i-1,i) / F_(i-1); then x1 = 1/D_1, x_i = j m(i-1,i) x_(i-1) / D_i and
// yn = 1/F_n, y_i = j m(i,i+1) y_(i+1) / F_i. Every pivot has a positive
// real part (the terminations), so none vanishes.
void fill_columns(int n, const std::array<cplx, most>& d, const std::array<double, most>& m2,
                  const chain_columns& columns) {
    std::array<cplx, most> from_far, from_near;
    from_far[std::size_t(n)] = d[std::size_t(n)];
    for (int i = n - 1; i >= 1; --i)
        from_far[std::size_t(i)] =
            d[std::size_t(i)] + quotient(m2[std::size_t(i)], from_far[std::size_t(i + 1)]);
    from_near[1] = d[1];
    for (int i = 2; i <= n; ++i)
        from_near[std::size_t(i)] =
            d[std::size_t(i)] + quotient(m2[std::size_t(i - 1)], from_near[std::size_t(i - 1)]);
    cplx x = quotient(1.0, from_far[1]);
    columns.from_input[0] = x;
    for (int i = 2; i <= n; ++i) {
        x = product(
            x, quotient(cplx(0.0, std::sqrt(m2[std::size_t(i - 1)])), from_far[std::size_t(i)]));
        columns.from_input[std::size_t(i - 1)] = x;
    }
    cplx y = quotient(1.0, from_near[std::size_t(n)]);
    columns.from_output[std::size_t(n - 1)] = y;
    for (int i = n - 1; i >= 1; --i) {
        y = product(y,
                    quotient(cplx(0.0, std::sqrt(m2[std::size_t(i)])), from_near[std::size_t(i)]));
        columns.from_output[std::size_t(i - 1)] = y;
    }
}

}  // namespace

s_params chain_response(const resonator_chain& c, double freq, const chain_columns* columns) {
    const int n = int(c.f.size());
    if (n < 1 || c.coupling_squared.size() + 1 != c.f.size())
        throw std::invalid_argument("a chain of resonators, each but the last coupled to the next");
    const double q_in = 1.0 / (c.in.termination * c.in.resonator);
    const double q_out = 1.0 / (c.out.resonator * c.out.termination);

    // A = [q] + [p] - j[m] is tridiagonal with diagonal d_i and off-diagonal
    // -j m(i,i+1), whose products are -m^2. Resonator i contributes the
    // bandpass variable f/fi - fi/f of its own frequency and the loss 1/Qu,
    // both over FBW. The leading principal minors of A (continuants)
    // theta_i = d_i theta_(i-1) + m^2(i-1,i) theta_(i-2), and the trailing
    // ones phi_i alike from the far end, give the three entries of its
    // inverse that the ports see:
    //   x11 = phi_2 / phi_1,  xnn = theta_(n-1) / theta_n,
    //   xn1 = j^(n-1) m(1,2) ... m(n-1,n) / theta_n,
    // with no division on the way (a division per resonator set a Touchstone
    // point's time; measured: docs/measured-figures.md). Far from Fo the
    // minors grow like |d|^n: they are kept in range by exact powers of two,
    // counted in `exponent`.
    std::array<cplx, most> d;
    for (int i = 1; i <= n; ++i) {
        const double fi = c.f[std::size_t(i - 1)];
        d[std::size_t(i)] = cplx(c.loss / c.fbw, (freq / fi - fi / freq) / c.fbw);
    }
    d[1] += q_in;
    d[std::size_t(n)] += q_out;
    std::array<double, most> m2{};  // m(i,i+1)^2
    double product_m2 = 1.0;
    for (int i = 1; i < n; ++i) {
        m2[std::size_t(i)] = c.coupling_squared[std::size_t(i - 1)];
        product_m2 *= m2[std::size_t(i)];
    }
    bool in_range = true;
    for (int i = 1; i <= n; ++i)
        in_range = in_range && steps::largest_part(d[std::size_t(i)]) < largest_entry &&
                   m2[std::size_t(i)] >= 0.0 && m2[std::size_t(i)] < largest_entry;
    if (!in_range) {
        const double none = std::numeric_limits<double>::quiet_NaN();
        return {none, none, none, none};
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
        // Four steps grow a minor by less than 2^220 (|d| and m^2 stay below
        // 2^54): checked every fourth step.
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
    if (columns) fill_columns(n, d, m2, *columns);

    s_params s;
    const double ends = c.in.termination * c.in.resonator * c.out.resonator * c.out.termination;
    s.s21 = s.s12 = 2.0 / std::sqrt(ends) * xn1;
    s.s11 = 1.0 - 2.0 * q_in * x11;
    s.s22 = 1.0 - 2.0 * q_out * xnn;
    return s;
}

}  // namespace brantover::design
