// Synthetic measurements: the model of a design with known errors, seen
// through port lines and the noise of a network analyser. The fit's tests,
// brantover-design's, the fit's benchmark, its accuracy table and the worked
// example of the README are made of these.
#pragma once

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "design/circuit.hpp"
#include "design/coupled_resonators.hpp"
#include "design/prototype.hpp"
#include "fit/fit.hpp"

namespace brantover::fit::testing {

// How far a built filter may be from its design.
struct error_bounds {
    double detuning = 0.5;   // each resonator within -+ this BW / n
    double coupling = 0.10;  // each k within -+ 10 %
    double qe = 0.10;        // each Qe within -+ 10 %
    double qu_low = 300.0, qu_high = 5000.0;
    double longest_line_mm = 200.0;  // each port line 0 .. this
};

struct noise {
    double db = 0.02, deg = 0.2;  // rms of magnitude and phase
};

// A built filter: the design's chain with errors, and its port lines.
struct built_filter {
    design::resonator_chain chain;
    port_lines lines;
};

// The design's chain with errors drawn uniformly within the bounds (the
// unloaded Q log-uniformly) and port lines of 0 .. the longest.
inline built_filter random_filter(const design::filter_spec& f, const std::vector<double>& g,
                                  const error_bounds& bounds, std::mt19937_64& random) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    built_filter b;
    b.chain = design::designed_chain(f, g);
    for (double& fi : b.chain.f) fi += unit(random) * bounds.detuning * f.bw / f.n;
    for (double& m2 : b.chain.coupling_squared) {
        const double scale = 1.0 + unit(random) * bounds.coupling;
        m2 *= scale * scale;
    }
    b.chain.in.resonator *= 1.0 + unit(random) * bounds.qe;
    b.chain.out.resonator *= 1.0 + unit(random) * bounds.qe;
    const double log_qu = std::log(bounds.qu_low) +
                          0.5 * (unit(random) + 1.0) * std::log(bounds.qu_high / bounds.qu_low);
    b.chain.loss = 1.0 / std::exp(log_qu);
    std::uniform_real_distribution<double> line(0.0, bounds.longest_line_mm);
    b.lines = {line(random), line(random)};
    return b;
}

// The true values of a built filter, as the fit reports them.
inline double true_k(const built_filter& b, int i) {
    return std::sqrt(b.chain.coupling_squared[std::size_t(i)]) * b.chain.fbw;
}
inline double true_qe_in(const built_filter& b) {
    return b.chain.in.termination * b.chain.in.resonator / b.chain.fbw;
}
inline double true_qe_out(const built_filter& b) {
    return b.chain.out.termination * b.chain.out.resonator / b.chain.fbw;
}

// Equally spaced frequencies, Hz, low and high included.
inline std::vector<double> sweep_hz(double low_hz, double high_hz, int points) {
    std::vector<double> f;
    for (int i = 0; i < points; ++i)
        f.push_back(low_hz + (high_hz - low_hz) * double(i) / double(points - 1));
    return f;
}

// The built filter measured at the frequencies, each S-parameter with its
// own noise.
inline measurement measure(const built_filter& b, const std::vector<double>& freq_hz,
                           const noise& n, std::mt19937_64& random) {
    std::normal_distribution<double> db(0.0, n.db), deg(0.0, n.deg);
    const auto noisy = [&](std::complex<double> s) {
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

// A measurement as a network analyser may write it, and not as
// brantover-design does: a Touchstone 1.1 file in GHz with real and
// imaginary parts, after the comment lines given (each begun with "!").
inline std::string touchstone_ghz_ri(const measurement& m, const std::string& comments) {
    std::string s = comments + "# GHz S RI R 50\n";
    char line[256];
    for (std::size_t i = 0; i < m.freq.size(); ++i) {
        std::snprintf(line, sizeof line, "%.12g", m.freq[i] * 1e-9);
        s += line;
        for (const auto& v : {m.s11[i], m.s21[i], m.s12[i], m.s22[i]}) {
            std::snprintf(line, sizeof line, " %.9e %.9e", v.real(), v.imag());
            s += line;
        }
        s += '\n';
    }
    return s;
}

}  // namespace brantover::fit::testing
