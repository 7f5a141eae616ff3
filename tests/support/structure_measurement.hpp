// Synthetic measurements of a realized filter as built: its structure's
// TEM model with extra capacitance at chosen open ends (the screws turned
// in), seen through port lines and a network analyser's noise. The
// structure's fit's tests, brantover-design's and the structure's fit's
// benchmark are made of these.
#pragma once

#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "design/circuit.hpp"
#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "fit/model.hpp"
#include "realize/realization.hpp"
#include "realize/tem_model.hpp"
#include "support/synthetic_measurement.hpp"

namespace brantover::testing {

// A Chebyshev 0.05 dB filter at 1000 MHz, 50 MHz wide, realized as asked
// with the realization's defaults; false where it cannot be.
inline bool realized_example(realize::realization_kind kind, int n, design::filter_spec& f,
                             realize::realization& r, std::string& error) {
    f = design::filter_spec{};
    f.n = n;
    f.f0 = 1000.0;
    f.bw = 50.0;
    f.ripple = 0.05;
    f.qu = HUGE_VAL;
    realize::realize_options o;
    o.kind = kind;
    realize::failure why;
    const bool done = realize_bandpass(f, design::element_values(f), o, r, why);
    if (!done) error = why.text();
    return done;
}

// The structure as built: `extra_pf[i]` more capacitance from rod i+1's
// open end to the housing (a tuning screw turned in; the vector may be
// shorter than the rods).
inline realize::tem_structure built_structure(const realize::tem_structure& drawn,
                                              const std::vector<double>& extra_pf) {
    realize::tem_structure t = drawn;
    const Eigen::Index n = t.capacitance.rows();
    if (t.end_capacitance.size() == 0) t.end_capacitance = Eigen::MatrixXd::Zero(n, n);
    for (std::size_t i = 0; i < extra_pf.size(); ++i)
        t.end_capacitance(Eigen::Index(i), Eigen::Index(i)) += extra_pf[i] * 1e-12;
    return t;
}

// A filter's S-parameters `s` at the frequencies seen through port lines
// (mm), each S-parameter with its own noise; a 1.5-port analyser's file
// with S12 and S22 written as zeros where `one_and_a_half_port`.
inline fit::measurement seen_through(const std::vector<double>& freq_hz,
                                     const std::vector<design::s_params>& s,
                                     const fit::port_lines& lines, const fit::testing::noise& n,
                                     unsigned seed, bool one_and_a_half_port = false) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> db(0.0, n.db), deg(0.0, n.deg);
    const auto noisy = [&](std::complex<double> v) {
        return v * std::polar(std::pow(10.0, db(random) / 20.0),
                              deg(random) * std::numbers::pi / 180.0);
    };
    fit::measurement m;
    for (std::size_t k = 0; k < freq_hz.size(); ++k) {
        const double beta = fit::beta_per_mm(freq_hz[k]);
        const auto in = std::polar(1.0, -beta * lines.in_mm);
        const auto out = std::polar(1.0, -beta * lines.out_mm);
        m.freq.push_back(freq_hz[k]);
        m.s11.push_back(noisy(s[k].s11 * in * in));
        m.s21.push_back(noisy(s[k].s21 * in * out));
        const std::complex<double> s12 = noisy(s[k].s12 * in * out),
                                   s22 = noisy(s[k].s22 * out * out);
        m.s12.push_back(one_and_a_half_port ? 0.0 : s12);
        m.s22.push_back(one_and_a_half_port ? 0.0 : s22);
    }
    return m;
}

// The structure's own TEM model measured at the frequencies, as above.
inline fit::measurement measured_structure(const realize::tem_structure& t,
                                           const std::vector<double>& freq_hz,
                                           const fit::port_lines& lines,
                                           const fit::testing::noise& n, unsigned seed,
                                           bool one_and_a_half_port = false) {
    const realize::tem_model model(t, true);
    std::vector<design::s_params> s;
    for (const double freq : freq_hz) s.push_back(model.response(freq));
    return seen_through(freq_hz, s, lines, n, seed, one_and_a_half_port);
}

}  // namespace brantover::testing
