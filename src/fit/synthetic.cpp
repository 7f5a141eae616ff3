/*
 * Makes synthetic measurements. random_filter perturbs a designed chain within error_bounds and
 * draws its port lines. sweep_hz spaces the frequencies evenly, and measure computes the response
 * through the lines at each frequency, then puts independent magnitude and phase noise on each
 * S-parameter. All randomness comes from the caller's generator, so one seed with one standard
 * library gives the same filter and noise.
 */
#include "fit/synthetic.hpp"

#include <cmath>
#include <numbers>

#include "design/circuit.hpp"

namespace brantover::fit {

built_filter random_filter(const design::filter_spec& f, const std::vector<double>& g,
                           const error_bounds& bounds, std::mt19937_64& random) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    built_filter b;
    b.chain = design::designed_chain(f, g);
    // For example, bw 20, n 4 and detuning 0.5 move each resonator by up to 2.5 in bw's units.
    for (double& fi : b.chain.f) fi += unit(random) * bounds.detuning * f.bw / f.n;
    for (double& m2 : b.chain.coupling_squared) {
        const double scale = 1.0 + unit(random) * bounds.coupling;
        // The squared coupling is scaled by scale squared, so the coupling itself moves by at most
        // the bound.
        m2 *= scale * scale;
    }
    b.chain.in.resonator *= 1.0 + unit(random) * bounds.qe;
    b.chain.out.resonator *= 1.0 + unit(random) * bounds.qe;
    // Uniform in log Qu between the bounds; loss is 1 / Qu.
    const double log_qu = std::log(bounds.qu_low) +
                          0.5 * (unit(random) + 1.0) * std::log(bounds.qu_high / bounds.qu_low);
    b.chain.loss = 1.0 / std::exp(log_qu);
    std::uniform_real_distribution<double> line(0.0, bounds.longest_line_mm);
    b.lines = {line(random), line(random)};
    return b;
}

std::vector<double> sweep_hz(double low_hz, double high_hz, int points) {
    std::vector<double> f;
    for (int i = 0; i < points; ++i)
        f.push_back(low_hz + (high_hz - low_hz) * double(i) / double(points - 1));
    return f;
}

measurement measure(const built_filter& b, const std::vector<double>& freq_hz, const noise& n,
                    std::mt19937_64& random) {
    std::normal_distribution<double> db(0.0, n.db), deg(0.0, n.deg);
    const auto noisy = [&](std::complex<double> s) {
        // The dB draw becomes an amplitude factor 10^(dB / 20) and the degree draw becomes
        // radians; every call draws afresh, so even S21 and S12 get different noise.
        return s * std::polar(std::pow(10.0, db(random) / 20.0),
                              deg(random) * std::numbers::pi / 180.0);
    };
    measurement m;
    for (const double freq : freq_hz) {
        const design::s_params s = measured_response(b.chain, b.lines, freq);
        m.freq.push_back(freq);
        m.s11.push_back(noisy(s.s11));
        m.s21.push_back(noisy(s.s21));
        m.s12.push_back(noisy(s.s12));
        m.s22.push_back(noisy(s.s22));
    }
    return m;
}

}  // namespace brantover::fit
