// Checks of the design and the measurement before any fitting.
#include "fit/measured_band.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "design/coupled_resonators.hpp"

namespace brantover::fit {

namespace {

std::string mhz(double hz) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6g MHz", hz * 1e-6);
    return text;
}

bool finite(std::complex<double> z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// Below this no frequency of the band passes: not a filter to tune.
constexpr double passband_db = -20.0;

// A passive filter reflects and passes at most what it is given; a
// measurement gone far beyond that is not of one.
constexpr double largest_s = 10.0;

// The design's own circuit at the band's points.
passband designed_passband(const design::filter_spec& f, const std::vector<double>& g,
                           const measured_band& b) {
    const design::resonator_chain c = design::designed_chain(f, g);
    std::vector<std::complex<double>> s11, s21, s22;
    for (const double freq : b.freq_mhz) {
        const design::s_params s = design::chain_response(c, freq);
        s11.push_back(s.s11);
        s21.push_back(s.s21);
        s22.push_back(s.s22);
    }
    return passband_of(b.freq_hz, s21, s11, s22);
}

// A passband that runs past an edge of the band where the design's ends
// inside it is not seen whole: the filter is too far from its design for
// the band (or passes everything), and a fit to the part seen would say
// nothing sure. An inline filter of n resonators has at most n reflection
// zeros.
void compare_passbands(const design::filter_spec& f, const std::vector<double>& g,
                       measured_band& b) {
    b.measured = passband_of(b.freq_hz, b.s21, b.s11, b.s22);
    b.designed = designed_passband(f, g, b);
    const passband& m = b.measured;
    const passband& d = b.designed;
    const std::string design =
        "the design's passband is " + mhz(d.low_hz) + " to " + mhz(d.high_hz);
    const bool past_below = m.open_below && !d.open_below,
               past_above = m.open_above && !d.open_above;
    if (past_below && past_above)
        throw fit_error("the measurement passes the whole band " + mhz(b.low_hz) + " to " +
                        mhz(b.high_hz) + " within 3 dB of its highest |S21|, with no " +
                        "passband edges in it, where " + design +
                        ": it is not a measurement of this filter");
    if (past_below || past_above)
        throw fit_error(
            "the measured passband (|S21| within 3 dB of its highest) runs from " +
            (past_below ? "below the band's lower edge " + mhz(m.low_hz) + " to " + mhz(m.high_hz)
                        : mhz(m.low_hz) + " past the band's upper edge " + mhz(m.high_hz)) +
            ", where " + design + ": the filter is too far from its design to fit");
    if (m.reflection_zeros > f.n)
        throw fit_error("the measured passband " + mhz(m.low_hz) + " to " + mhz(m.high_hz) +
                        " shows " + reflection_zeros_text(m.reflection_zeros) +
                        " (dips of |S11| and |S22|), where a filter of " + std::to_string(f.n) +
                        " resonators has at most " + std::to_string(f.n) +
                        ": it is not a measurement of this filter");
}

// |S21|^2 of every point.
design::sampled_passband whole_passband(const measurement& m) {
    std::vector<double> power;
    for (const auto s21 : m.s21) power.push_back(std::norm(s21));
    return design::half_power_band(m.freq, power);
}

}  // namespace

measured_band measured_band_of(const design::filter_spec& f, const std::vector<double>& g,
                               const measurement& m, const fit_options& options) {
    const design::sampled_passband whole = m.passband ? *m.passband : whole_passband(m);
    const double first = m.freq.empty() ? 0.0 : m.freq.front();
    const double last = m.freq.empty() ? 0.0 : m.freq.back();
    measured_band b =
        measured_band_of(f, g, m, options, band_for(f, g, options, whole, first, last));
    const fit_band unasked = band_for(f, g, {}, whole, first, last);
    b.default_low_hz = unasked.low_hz;
    b.default_high_hz = unasked.high_hz;
    return b;
}

measured_band measured_band_of(const design::filter_spec& f, const std::vector<double>& g,
                               const measurement& m, const fit_options& options,
                               const fit_band& edges) {
    if (f.design == filter_design::bandstop)
        throw fit_error("the fit is of a coupled-resonator bandpass design, not a bandstop one");
    if (f.n < 1 || std::size_t(f.n) > design::most_resonators || !(f.f0 > 0.0) ||
        !std::isfinite(f.f0) || !(f.bw > 0.0) || !(f.bw < 2.0 * f.f0) ||
        g.size() != std::size_t(f.n) + 2)
        throw fit_error("the design is not a bandpass filter the fit can model");
    const tolerances& t = options.tolerance;
    if (!(options.longest_line_mm >= 0.0) || !std::isfinite(options.longest_line_mm) ||
        options.max_iterations < 1 || !std::isfinite(options.acceptable_rms_db) ||
        !(t.resonator_pct_bw >= 0.0) || !(t.coupling_pct >= 0.0) || !(t.qe_pct >= 0.0))
        throw fit_error("the fit's options are out of range");
    const std::size_t count = m.freq.size();
    if (m.s11.size() != count || m.s21.size() != count || m.s12.size() != count ||
        m.s22.size() != count)
        throw fit_error("the measurement does not hold four S-parameters at every frequency");
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(m.freq[i]) || !(m.freq[i] > 0.0))
            throw fit_error("measured frequency " + std::to_string(i + 1) + " is not positive");
        if (i > 0 && !(m.freq[i] > m.freq[i - 1]))
            throw fit_error("measured frequency " + std::to_string(i + 1) +
                            " does not follow the one before it");
        if (!finite(m.s11[i]) || !finite(m.s21[i]) || !finite(m.s12[i]) || !finite(m.s22[i]))
            throw fit_error("the S-parameters at " + mhz(m.freq[i]) + " are not numbers");
        for (const auto s : {m.s11[i], m.s21[i], m.s12[i], m.s22[i]})
            if (std::abs(s) > largest_s)
                throw fit_error("the S-parameters at " + mhz(m.freq[i]) +
                                " are not those of a passive filter: |S| is above 10");
    }

    measured_band b;
    b.origin = edges.origin;
    const fit_band unasked = band_for(f, {});
    b.default_low_hz = unasked.low_hz;
    b.default_high_hz = unasked.high_hz;
    b.low_hz = edges.low_hz;
    b.high_hz = edges.high_hz;
    if (!(b.low_hz > 0.0) || !(b.high_hz > b.low_hz) || !std::isfinite(b.high_hz))
        throw fit_error("the band " + mhz(b.low_hz) + " to " + mhz(b.high_hz) +
                        " is not a band of positive frequencies");
    const double slack = edges.slack_hz();
    if (count == 0 || m.freq.front() > b.low_hz + slack || m.freq.back() < b.high_hz - slack)
        throw fit_error(count == 0 ? std::string("the measurement holds no frequencies")
                                   : "the measurement covers " + mhz(m.freq.front()) + " to " +
                                         mhz(m.freq.back()) + ", not the band " + mhz(b.low_hz) +
                                         " to " + mhz(b.high_hz));
    for (std::size_t i = 0; i < count; ++i) {
        if (!edges.holds(m.freq[i])) continue;
        b.freq_hz.push_back(m.freq[i]);
        b.freq_mhz.push_back(m.freq[i] * 1e-6);
        b.s11.push_back(m.s11[i]);
        b.s21.push_back(m.s21[i]);
        b.s12.push_back(m.s12[i]);
        b.s22.push_back(m.s22[i]);
    }
    // n reflection zeros across the passband want a few points each.
    const std::size_t needed = 8 * std::size_t(f.n);
    if (b.size() < needed)
        throw fit_error("the band holds " + std::to_string(b.size()) +
                        " measured frequencies; a fit of " + std::to_string(f.n) +
                        " resonators needs at least " + std::to_string(needed));
    double best = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) best = std::max(best, std::abs(b.s21[i]));
    if (20.0 * std::log10(best) < passband_db)
        throw fit_error("no passband in the band " + mhz(b.low_hz) + " to " + mhz(b.high_hz) +
                        ": |S21| stays below -20 dB");
    b.two_port = false;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (b.s12[i] != 0.0 || b.s22[i] != 0.0) b.two_port = true;
    b = thinned(b, most_band_points);
    compare_passbands(f, g, b);
    return b;
}

measured_band thinned(const measured_band& b, std::size_t at_most) {
    const std::size_t step = (b.size() + at_most - 1) / std::max<std::size_t>(at_most, 1);
    if (step <= 1) return b;
    measured_band t;
    t.low_hz = b.low_hz;
    t.high_hz = b.high_hz;
    t.measured = b.measured;
    t.designed = b.designed;
    t.two_port = b.two_port;
    t.origin = b.origin;
    t.default_low_hz = b.default_low_hz;
    t.default_high_hz = b.default_high_hz;
    for (std::size_t i = 0; i < b.size(); i += step) {
        t.freq_hz.push_back(b.freq_hz[i]);
        t.freq_mhz.push_back(b.freq_mhz[i]);
        t.s11.push_back(b.s11[i]);
        t.s21.push_back(b.s21[i]);
        t.s12.push_back(b.s12[i]);
        t.s22.push_back(b.s22[i]);
    }
    return t;
}

}  // namespace brantover::fit
