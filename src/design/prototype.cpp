// The analysis's prototype and its element values.
#include <cmath>
#include <limits>
#include <numbers>

#include "design/prototype.hpp"

namespace brantover::design {

// Chebyshev and Butterworth allow up to 20 resonators.
int max_resonators(response r) {
    return r == response::bessel || r == response::linear_phase ? 10 : 20;
}

prototype_poles analysis_poles(const filter_spec& f) {
    prototype_poles pp;
    // The fractional bandwidth BW / Fo, passed to apoles in single precision as the analysis
    // works.
    const float tembw = float(f.bw / f.f0);
    apoles(std::int32_t(f.resp), std::int32_t(f.n), pp, float(f.ripple), tembw, float(f.qu));
    return pp;
}

response_row analysis_row(const filter_spec& f, double freq) {
    design_data dd;
    dd.iop = std::int32_t(f.resp);
    dd.n = std::int32_t(f.n);
    // For any response but Chebyshev, the ripple is fixed at 3 dB, the level at which the band
    // edges are taken.
    dd.ripple = f.resp == response::chebyshev ? float(f.ripple) : 3.0f;
    dd.f0 = float(f.f0);
    const band_edges band = band_of(dd.f0, float(f.bw));
    dd.flow = band.flow;
    dd.fhigh = band.fhigh;
    dd.qu = float(f.qu);
    // This runs before apoles so that the derived fields of dd, such as tembw, are filled when
    // apoles reads them.
    derive_filter_values(dd);
    prototype_poles pp;
    apoles(dd.iop, dd.n, pp, dd.ripple, dd.tembw, dd.qu);
    return evaluate(float(freq), dd, pp);
}

std::vector<std::complex<double>> pole_list(const prototype_poles& pp, int n) {
    std::vector<std::complex<double>> poles;
    // Record entries 1..n hold each pole's real part in p and imaginary part in w; entry 0 is
    // skipped.
    for (int k = 1; k <= n; ++k) poles.emplace_back(pp.p[std::size_t(k)], pp.w[std::size_t(k)]);
    return poles;
}

std::vector<double> chebyshev_g(int n, double ripple_db) {
    constexpr double pi = std::numbers::pi;
    // For example, a 0.1 dB ripple gives 10^0.01 - 1 = 0.0233, so eps is about 0.1526.
    const double eps = std::sqrt(std::pow(10.0, ripple_db / 10.0) - 1.0);
    const double beta_half = std::asinh(1.0 / eps);  // beta / 2 = ln coth(ripple / 17.37) / 2
    const double gamma = std::sinh(beta_half / n);
    // The vector holds n + 2 values: g0 for the source, g1..gn, and g(n+1) for the load.
    std::vector<double> g(std::size_t(n) + 2);
    g[0] = 1.0;
    const auto a = [&](int k) { return std::sin((2 * k - 1) * pi / (2 * n)); };
    const auto b = [&](int k) { return gamma * gamma + std::pow(std::sin(k * pi / n), 2); };
    g[1] = 2.0 * a(1) / gamma;
    // Each element follows from the one before it, so the loop must run in rising k.
    for (int k = 2; k <= n; ++k)
        g[std::size_t(k)] = 4.0 * a(k - 1) * a(k) / (b(k - 1) * g[std::size_t(k - 1)]);
    // An even order reflects at w = 0 as much as at the ripple peaks: the
    // load is mismatched by coth^2(beta/4) = (eps + sqrt(1 + eps^2))^2.
    g[std::size_t(n) + 1] = n % 2 != 0 ? 1.0 : std::pow(eps + std::sqrt(1.0 + eps * eps), 2);
    return g;
}

std::vector<double> butterworth_g(int n) {
    std::vector<double> g(std::size_t(n) + 2, 1.0);
    for (int k = 1; k <= n; ++k)
        g[std::size_t(k)] = 2.0 * std::sin((2 * k - 1) * std::numbers::pi / (2 * n));
    return g;
}

std::vector<double> element_values_from_poles(const filter_spec& f) {
    const prototype_poles pp = analysis_poles(f);
    const bool magnitude = f.resp == response::chebyshev || f.resp == response::butterworth;
    // The transmission at w = 0 as the analysis takes it.
    const double t0 = f.resp == response::chebyshev && f.n % 2 == 0
                          ? 1.0 / (1.0 + double(pp.eps) * double(pp.eps))
                          : 1.0;
    // The closed-form responses have their reflection zeros on the axis, while Bessel and linear
    // phase need root finding.
    return synthesize_g(pole_list(pp, f.n), t0,
                        magnitude ? reflection_zeros::on_axis : reflection_zeros::off_axis);
}

std::vector<double> element_values(const filter_spec& f) {
    switch (f.resp) {
        case response::chebyshev: return chebyshev_g(f.n, f.ripple);
        case response::butterworth: return butterworth_g(f.n);
        // Bessel and linear phase land here.
        default: return element_values_from_poles(f);
    }
}

}  // namespace brantover::design
