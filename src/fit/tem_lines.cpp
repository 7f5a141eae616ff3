// The TEM lines' terms and the chain's response with them.
#include "fit/tem_lines.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "design/resonators.hpp"

namespace brantover::fit {

namespace {

using cplx = std::complex<double>;

// Beyond any filter's entry; a search that strays there gets no response.
constexpr double largest_entry = 0x1p54;

double cot(double x) { return std::cos(x) / std::sin(x); }

}  // namespace

double slope_over_y(double theta0) {
    return 0.5 * (cot(theta0) + theta0 / std::pow(std::sin(theta0), 2));
}

resonator_lines tapped_lines(resonator_lines model, const design::filter_spec& f,
                             const std::vector<double>& g) {
    const double theta0 = model.theta0_deg * std::numbers::pi / 180.0;
    const design::bandpass_design d = design::design_bandpass(f, g);
    const auto height = [&](double qe) {
        const double n0 = std::sqrt(50.0 / tapped_line_ohm * slope_over_y(theta0) / qe);
        return std::asin(std::min(1.0, n0 * std::sin(theta0))) * 180.0 / std::numbers::pi;
    };
    model.tap_in_deg = height(d.qe_in);
    model.tap_out_deg = height(d.qe_out);
    return model;
}

line_terms line_terms_at(const design::resonator_chain& c, const resonator_lines& model,
                         double freq_mhz) {
    const double degree = std::numbers::pi / 180.0;
    const double theta0 = model.theta0_deg * degree;
    const double fo = c.f0, bw = c.fbw * c.f0, ratio = freq_mhz / fo;
    const double theta = theta0 * ratio;
    const double sin0 = std::sin(theta0), sin_theta = std::sin(theta);
    // The slope parameter over the line's admittance, and FBW, normalize
    // every susceptance.
    const double scale = slope_over_y(theta0) * c.fbw;
    line_terms t;
    for (const double fi : c.f) {
        const double theta_i = theta0 * fi / fo, sin_i = std::sin(theta_i);
        t.detuning.push_back((freq_mhz / fi * cot(theta_i) - cot(theta)) / scale);
        // d/dfi of (f/fi) cot(theta0 fi/Fo), times dfi/du = BW.
        t.by_u.push_back(-freq_mhz / fi * (cot(theta_i) / fi + theta0 / (fo * sin_i * sin_i)) * bw /
                         scale);
    }
    t.coupling = model.quarter_wave() ? 1.0 / sin_theta : cot(theta) / cot(theta0);
    const double taps[2] = {model.tap_in_deg * degree, model.tap_out_deg * degree};
    // w = 1 / (1 + j g), g = G0 / (Y S).
    const auto stub_wave = [&](double tap, double th) {
        const double s = std::sin(th) / (std::sin(tap) * std::sin(th - tap));
        return 1.0 / cplx(1.0, tapped_line_ohm / 50.0 / s);
    };
    for (int p = 0; p < 2; ++p) {
        double n2 = 0.0;
        cplx w = 1.0, w0 = 1.0;
        if (taps[p] > 0.0) {
            const double at = taps[p] * ratio, at0 = taps[p];
            const double n = std::sin(at) / sin_theta, n0 = std::sin(at0) / sin0;
            n2 = n * n / (n0 * n0);
            w = stub_wave(at, theta);
            w0 = stub_wave(at0, theta0);
        } else {
            // A tap near the short: sin theta_t in proportion to f.
            const double n = ratio * sin0 / sin_theta;
            n2 = n * n;
        }
        t.load[p] = (n2 * w - cplx(0.0, w0.imag())) / w0.real();
        t.wave[p] = std::sqrt(n2 / w0.real()) * w;
        t.stub[p] = w / std::conj(w);
    }
    return t;
}

design::s_params line_chain_response(const design::resonator_chain& c, const line_terms& t,
                                     const design::chain_columns* columns) {
    const int n = int(c.f.size());
    const double q_in = 1.0 / (c.in.termination * c.in.resonator);
    const double q_out = 1.0 / (c.out.resonator * c.out.termination);
    // A = [q] + [p] - j[m]: diagonal a_i, off-diagonal b_i = -j m_i rho.
    std::array<cplx, design::most_resonators + 1> a{}, b{}, far{}, near{};
    bool in_range = true;
    for (int i = 0; i < n; ++i) {
        a[std::size_t(i)] = cplx(c.loss / c.fbw, t.detuning[std::size_t(i)]);
        in_range = in_range && std::fabs(t.detuning[std::size_t(i)]) < largest_entry;
    }
    a[0] += q_in * t.load[0];
    a[std::size_t(n - 1)] += q_out * t.load[1];
    for (int i = 0; i + 1 < n; ++i) {
        const double m = std::sqrt(c.coupling_squared[std::size_t(i)]) * t.coupling;
        b[std::size_t(i)] = cplx(0.0, -m);
        in_range = in_range && std::fabs(m) < largest_entry;
    }
    in_range = in_range && std::isfinite(q_in) && std::isfinite(q_out) && q_in < largest_entry &&
               q_out < largest_entry;
    if (!in_range) {
        const double none = std::numeric_limits<double>::quiet_NaN();
        return {none, none, none, none};
    }
    // Pivots by elimination from the far end (for the column driven at the
    // input) and from the near end (at the output); every one has a
    // positive real part, the terminations', so none vanishes.
    far[std::size_t(n - 1)] = a[std::size_t(n - 1)];
    for (int i = n - 2; i >= 0; --i)
        far[std::size_t(i)] =
            a[std::size_t(i)] - b[std::size_t(i)] * b[std::size_t(i)] / far[std::size_t(i + 1)];
    near[0] = a[0];
    for (int i = 1; i < n; ++i)
        near[std::size_t(i)] = a[std::size_t(i)] - b[std::size_t(i - 1)] * b[std::size_t(i - 1)] /
                                                       near[std::size_t(i - 1)];
    // x1 = 1 / D1, x_i = -b_(i-1) x_(i-1) / D_i; y alike from the far end.
    cplx x = 1.0 / far[0];
    const cplx x11 = x;
    if (columns) columns->from_input[0] = x;
    for (int i = 1; i < n; ++i) {
        x = -b[std::size_t(i - 1)] * x / far[std::size_t(i)];
        if (columns) columns->from_input[std::size_t(i)] = x;
    }
    const cplx xn1 = x;
    cplx y = 1.0 / near[std::size_t(n - 1)];
    const cplx ynn = y;
    if (columns) {
        columns->from_output[std::size_t(n - 1)] = y;
        for (int i = n - 2; i >= 0; --i) {
            y = -b[std::size_t(i)] * y / near[std::size_t(i)];
            columns->from_output[std::size_t(i)] = y;
        }
    }
    design::s_params s;
    // A port on a tap sees the rod directly, not through an inverter: its
    // reflection is 2 G0 Z - 1, off resonance near -1 (the stub to the
    // short), where an inverter's is near +1. The stub alone reflects
    // (1 - j g) / (1 + j g) = w / conj(w).
    s.s21 = s.s12 = 2.0 * std::sqrt(q_in * q_out) * t.wave[0] * t.wave[1] * xn1;
    s.s11 = 2.0 * q_in * t.wave[0] * t.wave[0] * x11 - t.stub[0];
    s.s22 = 2.0 * q_out * t.wave[1] * t.wave[1] * ynn - t.stub[1];
    return s;
}

}  // namespace brantover::fit
