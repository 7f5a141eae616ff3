// The response of a chain of coupled resonators, frequency by frequency.
#include "design/coupled_resonators.hpp"

#include <cmath>

namespace brantover::design {

namespace {

using cplx = std::complex<double>;

}  // namespace

s_params chain_response(const resonator_chain& c, double freq, const chain_columns* columns) {
    const int n = int(c.f.size());
    const auto at = [](const std::vector<double>& v, int i) { return v[std::size_t(i - 1)]; };
    const auto m2 = [&](int i) { return at(c.coupling_squared, i); };  // m(i,i+1)^2

    // A = [q] + [p] - j[m] is tridiagonal with off-diagonal -j m(i,i+1),
    // whose square is -m^2. Resonator i contributes the bandpass variable
    // f/fi - fi/f of its own frequency and the loss 1/Qu, both over FBW.
    const double q_in = 1.0 / (c.in.termination * c.in.resonator);
    const double q_out = 1.0 / (c.out.resonator * c.out.termination);
    std::vector<cplx> diag(std::size_t(n) + 1);
    for (int i = 1; i <= n; ++i) {
        const double fi = at(c.f, i);
        diag[std::size_t(i)] = cplx(c.loss / c.fbw, (freq / fi - fi / freq) / c.fbw);
    }
    diag[1] += q_in;
    diag[std::size_t(n)] += q_out;

    // Eliminating from the far end gives the pivots D_i, from the near end
    // F_i; every pivot has a positive real part (the terminations), so none
    // vanishes.
    std::vector<cplx> from_far(std::size_t(n) + 2), from_near(std::size_t(n) + 1);
    from_far[std::size_t(n)] = diag[std::size_t(n)];
    for (int i = n - 1; i >= 1; --i)
        from_far[std::size_t(i)] = diag[std::size_t(i)] + m2(i) / from_far[std::size_t(i + 1)];
    from_near[1] = diag[1];
    for (int i = 2; i <= n; ++i)
        from_near[std::size_t(i)] =
            diag[std::size_t(i)] + m2(i - 1) / from_near[std::size_t(i - 1)];

    // Column 1 of the inverse: x1 = 1/D_1, x_i = j m(i-1,i) x_(i-1) / D_i;
    // column n: yn = 1/F_n, y_i = j m(i,i+1) y_(i+1) / F_i.
    const cplx x11 = 1.0 / from_far[1];
    cplx xn1 = x11;
    if (columns) columns->from_input[0] = x11;
    for (int i = 2; i <= n; ++i) {
        xn1 *= cplx(0.0, std::sqrt(m2(i - 1))) / from_far[std::size_t(i)];
        if (columns) columns->from_input[std::size_t(i - 1)] = xn1;
    }
    const cplx xnn = 1.0 / from_near[std::size_t(n)];
    if (columns) {
        cplx y = xnn;
        columns->from_output[std::size_t(n - 1)] = y;
        for (int i = n - 1; i >= 1; --i) {
            y *= cplx(0.0, std::sqrt(m2(i))) / from_near[std::size_t(i)];
            columns->from_output[std::size_t(i - 1)] = y;
        }
    }

    s_params s;
    const double ends = c.in.termination * c.in.resonator * c.out.resonator * c.out.termination;
    s.s21 = s.s12 = 2.0 / std::sqrt(ends) * xn1;
    s.s11 = 1.0 - 2.0 * q_in * x11;
    s.s22 = 1.0 - 2.0 * q_out * xnn;
    return s;
}

}  // namespace brantover::design
