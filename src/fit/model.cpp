// The chain of the unknowns, and the derivatives of its response from the
// two columns of the inverse of A: for a change dA, the inverse changes by
// -A^-1 dA A^-1, and A is symmetric, so each of x11, xn1 and xnn changes by
// a sum over the few entries of A that the unknown touches.
#include "fit/model.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fit/tem_lines.hpp"
#include "shared/physical_constants.hpp"

namespace brantover::fit {

namespace {

constexpr double light_mm_per_s = light_speed * 1e3;

}  // namespace

design::resonator_chain chain_of(const design::filter_spec& f, const std::vector<double>& p) {
    const unknowns at{f.n};
    design::resonator_chain c;
    c.f0 = f.f0;
    c.fbw = f.bw / f.f0;
    for (int i = 1; i <= f.n; ++i) c.f.push_back(f.f0 + p[std::size_t(at.u(i))] * f.bw);
    for (int i = 1; i < f.n; ++i) {
        const double m = p[std::size_t(at.m(i))];
        c.coupling_squared.push_back(m * m);
    }
    c.in = {1.0, p[std::size_t(at.e_in())]};
    c.out = {1.0, p[std::size_t(at.e_out())]};
    c.loss = p[std::size_t(at.d())] * c.fbw;
    return c;
}

std::vector<double> unknowns_of(const design::filter_spec& f, const design::resonator_chain& c) {
    const unknowns at{f.n};
    std::vector<double> p(std::size_t(at.size()));
    for (int i = 1; i <= f.n; ++i)
        p[std::size_t(at.u(i))] = (c.f[std::size_t(i - 1)] - f.f0) / f.bw;
    for (int i = 1; i < f.n; ++i)
        p[std::size_t(at.m(i))] = std::sqrt(c.coupling_squared[std::size_t(i - 1)]);
    p[std::size_t(at.e_in())] = c.in.termination * c.in.resonator;
    p[std::size_t(at.e_out())] = c.out.resonator * c.out.termination;
    p[std::size_t(at.d())] = c.loss / c.fbw;
    return p;
}

std::vector<double> mirrored(const unknowns& at, const std::vector<double>& p) {
    std::vector<double> r = p;
    const auto from = [&](int k) { return p[std::size_t(k)]; };
    for (int i = 1; i <= at.n; ++i) r[std::size_t(at.u(i))] = from(at.u(at.n + 1 - i));
    for (int i = 1; i < at.n; ++i) r[std::size_t(at.m(i))] = from(at.m(at.n - i));
    r[std::size_t(at.e_in())] = from(at.e_out());
    r[std::size_t(at.e_out())] = from(at.e_in());
    return r;
}

double beta_per_mm(double freq_hz) { return 2.0 * std::numbers::pi * freq_hz / light_mm_per_s; }

design::s_params model_response(const design::resonator_chain& c, const resonator_lines& model,
                                double freq_mhz) {
    if (model.narrow_band()) return design::chain_response(c, freq_mhz);
    return line_chain_response(c, line_terms_at(c, model, freq_mhz));
}

void respond(const design::resonator_chain& c, const resonator_lines& model, const unknowns& at,
             double freq_mhz, response_workspace& w, point_response& r) {
    const int n = at.n;
    w.x.resize(std::size_t(n));
    w.y.resize(std::size_t(n));
    const design::chain_columns columns{w.x, w.y};
    // Each diagonal entry's derivative with respect to its resonator's u,
    // the factor on every coupling and on each port's 1/Qe: the narrow-band
    // model's A_ii holds j (f/fi - fi/f) / FBW with fi = Fo + u_i BW, and
    // its couplings and ports keep their values.
    design::per_resonator by_u;
    double rho = 1.0;
    // Per port, per unit 1/(Qe FBW): what A holds, and the factor on a wave
    // through the port (tem_lines.hpp); 1 for the narrow-band model.
    cplx load_in = 1.0, load_out = 1.0, wave_in = 1.0, wave_out = 1.0;
    if (model.narrow_band()) {
        r.s = design::chain_response(c, freq_mhz, &columns);
        for (const double fi : c.f) by_u.push_back(-(freq_mhz / (fi * fi) + 1.0 / freq_mhz) * c.f0);
    } else {
        const line_terms t = line_terms_at(c, model, freq_mhz);
        r.s = line_chain_response(c, t, &columns);
        by_u = t.by_u;
        rho = t.coupling;
        load_in = t.load[0];
        load_out = t.load[1];
        wave_in = t.wave[0];
        wave_out = t.wave[1];
    }
    const std::size_t size = std::size_t(at.size());
    r.d11.assign(size, 0.0);
    r.d21.assign(size, 0.0);
    r.d22.assign(size, 0.0);

    const auto x = [&](int i) { return w.x[std::size_t(i - 1)]; };
    const auto y = [&](int i) { return w.y[std::size_t(i - 1)]; };
    const double e_in = c.in.resonator, e_out = c.out.resonator;
    const double q_in = 1.0 / e_in, q_out = 1.0 / e_out;
    const cplx r11 = 2.0 * q_in * wave_in * wave_in, rnn = 2.0 * q_out * wave_out * wave_out;
    const cplx t = 2.0 * std::sqrt(q_in * q_out) * wave_in * wave_out;
    // From the changes of x11, xn1 and xnn to those of S11, S21 and S22.
    const auto put = [&](int k, cplx dx11, cplx dxn1, cplx dxnn) {
        r.d11[std::size_t(k)] += -r11 * dx11;
        r.d21[std::size_t(k)] += t * dxn1;
        r.d22[std::size_t(k)] += -rnn * dxnn;
    };
    // A change dA on the diagonal at resonator i.
    const auto on_diagonal = [&](int k, int i, cplx da) {
        put(k, -da * x(i) * x(i), -da * x(i) * y(i), -da * y(i) * y(i));
    };

    for (int i = 1; i <= n; ++i) on_diagonal(at.u(i), i, cplx(0.0, by_u[std::size_t(i - 1)]));
    // A(i,i+1) = A(i+1,i) = -j m_i rho.
    const cplx j(0.0, rho);
    for (int i = 1; i < n; ++i)
        put(at.m(i), 2.0 * j * x(i) * x(i + 1), j * (y(i) * x(i + 1) + y(i + 1) * x(i)),
            2.0 * j * y(i) * y(i + 1));
    // A_11 holds load_in/e_in, and S11 and S21 hold 1/e_in outside the
    // inverse too.
    on_diagonal(at.e_in(), 1, -q_in * q_in * load_in);
    r.d11[std::size_t(at.e_in())] += q_in * r11 * x(1);
    r.d21[std::size_t(at.e_in())] += -0.5 * q_in * r.s.s21;
    on_diagonal(at.e_out(), n, -q_out * q_out * load_out);
    r.d22[std::size_t(at.e_out())] += q_out * rnn * y(n);
    r.d21[std::size_t(at.e_out())] += -0.5 * q_out * r.s.s21;
    // Every A_ii holds d.
    for (int i = 1; i <= n; ++i) on_diagonal(at.d(), i, 1.0);
    // Tapped ports reflect 2 G0 Z - 1, inverters 1 - 2 G0 Z (tem_lines.cpp).
    if (!model.narrow_band())
        for (std::size_t k = 0; k < size; ++k) {
            r.d11[k] = -r.d11[k];
            r.d22[k] = -r.d22[k];
        }
}

design::s_params measured_response(const design::resonator_chain& c, const port_lines& lines,
                                   double freq_hz, const resonator_lines& model) {
    design::s_params s = model_response(c, model, freq_hz * 1e-6);
    const double beta = beta_per_mm(freq_hz);
    const cplx in = std::polar(1.0, -beta * lines.in_mm),
               out = std::polar(1.0, -beta * lines.out_mm);
    s.s11 *= in * in;
    s.s21 *= in * out;
    s.s12 *= in * out;
    s.s22 *= out * out;
    return s;
}

}  // namespace brantover::fit
