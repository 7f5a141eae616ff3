// The fitted chain read back as frequencies, couplings and Qs.
#include "fit/findings.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "design/resonators.hpp"
#include "fit/model.hpp"
#include "fit/stage_costs.hpp"
#include "fit/uncertainty.hpp"

namespace brantover::fit {

namespace {

// Gives the value with its signed percent off the target: 1.1 against 1.0 gives 10, 0.97 against
// 1.0 gives -3.
fitted_value beside(double value, double target) {
    return {value, target, (value / target - 1.0) * 100.0};
}

}  // namespace

// Only the residuals, the band and the model go into the refusal; resonators, couplings, Qs, lines
// and advice stay at their defaults.
fit_result refused(const fit_result& r, std::string why) {
    fit_result x;
    x.refusal = std::move(why);
    x.rms_s21_db = r.rms_s21_db;
    x.rms_s11_db = r.rms_s11_db;
    x.band_low_hz = r.band_low_hz;
    x.band_high_hz = r.band_high_hz;
    x.band_from = r.band_from;
    x.default_low_hz = r.default_low_hz;
    x.default_high_hz = r.default_high_hz;
    x.points = r.points;
    x.one_and_a_half_port = r.one_and_a_half_port;
    x.model = r.model;
    return x;
}

double rms_db(double sum_of_squares, std::size_t count) {
    // The mean square is floored at 1e-30 so that an exact match gives a finite -300 dB. For
    // example, a sum of 0.01 over 100 points is a mean of 1e-4, which gives -40 dB.
    return 10.0 * std::log10(std::max(sum_of_squares / double(count), 1e-30));
}

fit_result findings(const design::filter_spec& f, const std::vector<double>& g,
                    const measured_band& band, const resonator_lines& model,
                    const design::resonator_chain* nominal, const design::resonator_chain& fitted,
                    const port_lines& lines, const solver_stop& solver, const fit_options& o) {
    fit_result r;
    r.model = model;
    r.band_low_hz = band.low_hz;
    r.band_high_hz = band.high_hz;
    r.band_from = band.origin;
    r.default_low_hz = band.default_low_hz;
    r.default_high_hz = band.default_high_hz;
    r.points = int(band.size());
    r.one_and_a_half_port = !band.two_port;
    double s21 = 0.0, s11 = 0.0;
    for (std::size_t k = 0; k < band.size(); ++k) {
        // The model is compared through the fitted port lines, the same way the analyser saw the
        // filter.
        const design::s_params s = measured_response(fitted, lines, band.freq_hz[k], model);
        s21 += std::norm(s.s21 - band.s21[k]);
        s11 += std::norm(s.s11 - band.s11[k]);
    }
    r.rms_s21_db = rms_db(s21, band.size());
    r.rms_s11_db = rms_db(s11, band.size());

    // By default the targets come from the design itself, with every resonator at Fo. A nominal
    // chain replaces them with its own frequencies, k = sqrt(coupling_squared) FBW, and Qe =
    // termination x resonator / FBW.
    design::bandpass_design target = design::design_bandpass(f, g);
    design::per_resonator target_f(fitted.f.size(), f.f0);
    if (nominal) {
        target_f = nominal->f;
        for (std::size_t i = 0; i < target.k.size(); ++i)
            target.k[i] = std::sqrt(nominal->coupling_squared[i]) * nominal->fbw;
        target.qe_in = nominal->in.termination * nominal->in.resonator / nominal->fbw;
        target.qe_out = nominal->out.resonator * nominal->out.termination / nominal->fbw;
    }
    for (std::size_t i = 0; i < fitted.f.size(); ++i) {
        const double fi = fitted.f[i], off = fi - target_f[i];
        // The offset is given in percent of BW: 1002 MHz against 1000 MHz with a BW of 50 MHz is 4
        // %. ci95_mhz stays 0 until the fit is accepted.
        r.resonators.push_back({fi, off, off / f.bw * 100.0, 0.0, target_f[i]});
    }
    for (std::size_t i = 0; i < fitted.coupling_squared.size(); ++i)
        r.k.push_back(beside(std::sqrt(fitted.coupling_squared[i]) * fitted.fbw, target.k[i]));
    const double fbw = fitted.fbw;
    r.qe_in = beside(fitted.in.termination * fitted.in.resonator / fbw, target.qe_in);
    r.qe_out = beside(fitted.out.resonator * fitted.out.termination / fbw, target.qe_out);
    // A loss of zero means no loss was seen, so Qu is reported as infinite.
    r.qu = fitted.loss > 0.0 ? 1.0 / fitted.loss : std::numeric_limits<double>::infinity();
    r.qu_design = f.qu;
    r.lines = lines;
    r.chain = fitted;

    // Values that do not describe this filter are not given.
    std::string why = refusal_of(f, band, r, solver, o);
    // The check runs before any interval is computed, so a refused result never carries intervals.
    if (!why.empty()) return refused(r, std::move(why));
    r.converged = true;
    // How sure: the unknowns' 95 % intervals, in each value's terms.
    const unknowns at{f.n};
    const std::vector<double> p = unknowns_of(f, fitted);
    const double line_mm[2] = {lines.in_mm, lines.out_mm};
    const complex_cost cost(f, band, model);
    // Each sigma belongs to one unknown of p and is indexed through `at`, with the two port-line
    // lengths taken as extra parameters.
    const std::vector<double> sigma = standard_deviations(cost, {p.data(), line_mm}, band.size());
    // This is the 95 % half-width as a percent of the unknown's own magnitude.
    const auto relative = [&](int k) {
        return ci95_factor * 100.0 * sigma[std::size_t(k)] / std::fabs(p[std::size_t(k)]);
    };
    for (int i = 1; i <= f.n; ++i)
        r.resonators[std::size_t(i - 1)].ci95_mhz =
            ci95_factor * sigma[std::size_t(at.u(i))] * f.bw;
    for (int i = 1; i < f.n; ++i) r.k[std::size_t(i - 1)].ci95_pct = relative(at.m(i));
    r.qe_in.ci95_pct = relative(at.e_in());
    r.qe_out.ci95_pct = relative(at.e_out());
    // Qu = 1 / (d FBW): its interval relative as the loss's.
    r.qu_ci95 = std::isfinite(r.qu) ? r.qu * relative(at.d()) / 100.0
                                    : std::numeric_limits<double>::infinity();
    // Each piece of out-of-tolerance advice goes to `advice` when it is out by more than its
    // interval, and to `unsure` otherwise.
    for (const tuning_advice& a : advice_for(r, o.tolerance))
        (sure(r, a) ? r.advice : r.unsure).push_back(a);
    return r;
}

bool sure(const fit_result& r, const tuning_advice& a) {
    switch (a.what) {
        // Advice indices start at 1, while the vectors start at 0.
        case element::resonator: return a.mhz > r.resonators[std::size_t(a.index - 1)].ci95_mhz;
        case element::coupling: return a.percent > r.k[std::size_t(a.index - 1)].ci95_pct;
        case element::qe_in: return a.percent > r.qe_in.ci95_pct;
        case element::qe_out: return a.percent > r.qe_out.ci95_pct;
    }
    return false;
}

std::vector<tuning_advice> advice_for(const fit_result& r, const tolerances& t) {
    std::vector<tuning_advice> a;
    // A value too high is lowered, too low raised.
    const auto way = [](double off) { return off > 0.0 ? turn::lower : turn::raise; };
    for (std::size_t i = 0; i < r.resonators.size(); ++i) {
        const fitted_resonator& res = r.resonators[i];
        // Resonators are judged by their offset in percent of BW, not in MHz.
        if (std::fabs(res.offset_pct_bw) > t.resonator_pct_bw)
            a.push_back({element::resonator, int(i) + 1, way(res.offset_mhz),
                         std::fabs(res.offset_mhz), std::fabs(res.offset_pct_bw)});
    }
    for (std::size_t i = 0; i < r.k.size(); ++i) {
        const double off = r.k[i].deviation_pct;
        if (std::fabs(off) > t.coupling_pct)
            a.push_back({element::coupling, int(i) + 1, way(off), 0.0, std::fabs(off)});
    }
    // The input Qe is checked before the output Qe, and both use index 0.
    for (const auto& [what, qe] : {std::pair{element::qe_in, r.qe_in}, {element::qe_out, r.qe_out}})
        if (std::fabs(qe.deviation_pct) > t.qe_pct)
            a.push_back({what, 0, way(qe.deviation_pct), 0.0, std::fabs(qe.deviation_pct)});
    return a;
}

}  // namespace brantover::fit
