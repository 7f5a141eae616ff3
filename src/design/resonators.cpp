// Coupling coefficients, external Qs, tuning delays and slope parameters.
#include "design/resonators.hpp"

#include <cmath>
#include <numbers>

namespace brantover::design {

bandpass_design design_bandpass(const filter_spec& f, const std::vector<double>& g) {
    const int n = f.n;
    const auto at = [&](int i) { return g[std::size_t(i)]; };
    bandpass_design d;
    d.fbw = f.bw / f.f0;
    d.loaded_q = f.f0 / f.bw;
    d.qe_in = at(0) * at(1) / d.fbw;
    d.qe_out = at(n) * at(n + 1) / d.fbw;
    d.qe_in_bw = f.f0 / d.qe_in;
    d.qe_out_bw = f.f0 / d.qe_out;
    for (int i = 1; i < n; ++i) {
        d.k.push_back(d.fbw / std::sqrt(at(i) * at(i + 1)));
        d.k_bw.push_back(d.k.back() * f.f0);
    }
    // Reflected group delay at Fo with resonators 1..i tuned and i+1
    // shorted: odd i sum the odd elements, even i the even ones. BW in MHz
    // gives microseconds; 1000 makes them nanoseconds.
    const double dw = 2.0 * std::numbers::pi * f.bw;
    double odd = 0.0, even = 0.0;
    for (int i = 1; i <= n; ++i) {
        if (i % 2 != 0) {
            odd += at(i);
            d.tuning_delay.push_back(1000.0 * 4.0 * at(0) * odd / dw);
        } else {
            even += at(i);
            d.tuning_delay.push_back(1000.0 * 4.0 * even / (at(0) * dw));
        }
    }
    return d;
}

bandstop_design design_bandstop(const filter_spec& f, const std::vector<double>& g) {
    const int n = f.n;
    const double fbw = f.bw / f.f0;
    bandstop_design d;
    for (int i = 1; i <= n; ++i) {
        d.slope.push_back(1.0 / (g[0] * g[std::size_t(i)] * fbw));
        d.slope_ohm.push_back(d.slope.back() * d.z0);
    }
    const double last = g[std::size_t(n) + 1];
    if (std::fabs(last - 1.0) > 1e-9) d.transformer_ohm = d.z0 * std::sqrt(last);
    return d;
}

}  // namespace brantover::design
