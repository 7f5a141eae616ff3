// The fit in stages. A plain least-squares run on the complex S-parameters
// from the design lands now and then in a wrong minimum: a port line longer
// by half a wavelength looks almost the same over a narrow band, and a
// filter looks the same from either port in magnitude. So the resonators
// are fitted first to what the lines do not change, then the lines are
// looked for with that model and with its mirror image, and the complex
// fit runs from the most promising of those starts and their neighbours
// half a wavelength away. A filter too far from its design for a start
// there is searched again from resonators detuned at random.
#include "fit/fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>

#include "design/resonators.hpp"
#include "fit/findings.hpp"
#include "fit/measured_band.hpp"
#include "fit/model.hpp"
#include "fit/stage_costs.hpp"
#include "fit/staging.hpp"
#include "fit/tem_lines.hpp"

namespace brantover::fit {

namespace {

// Couplings and external Qs stay positive; the loss is never a gain.
void keep_physical(ceres::Problem& problem, double* p, const unknowns& at) {
    for (int i = 1; i < at.n; ++i) problem.SetParameterLowerBound(p, at.m(i), 1e-6);
    problem.SetParameterLowerBound(p, at.e_in(), 1e-6);
    problem.SetParameterLowerBound(p, at.e_out(), 1e-6);
    problem.SetParameterLowerBound(p, at.d(), 0.0);
}

solution magnitude_stage(const design::filter_spec& f, const resonator_lines& model,
                         const measured_band& band, std::vector<double> start,
                         const fit_options& o) {
    const unknowns at{f.n};
    solution s;
    s.p = std::move(start);
    ceres::Problem problem;
    problem.AddResidualBlock(new magnitude_cost(f, band, model), nullptr, s.p.data());
    keep_physical(problem, s.p.data(), at);
    ceres::Solver::Summary summary;
    ceres::Solve(solver_options(o.max_iterations), &problem, &summary);
    s.cost = summary.final_cost;
    s.stop = stop_of(summary, o.max_iterations);
    return s;
}

solution complex_stage(const design::filter_spec& f, const resonator_lines& model,
                       const measured_band& band, solution start, const fit_options& o) {
    const unknowns at{f.n};
    solution s = std::move(start);
    double lines[2] = {s.lines.in_mm, s.lines.out_mm};
    ceres::Problem problem;
    problem.AddResidualBlock(new complex_cost(f, band, model), nullptr, s.p.data(), lines);
    keep_physical(problem, s.p.data(), at);
    ceres::Solver::Summary summary;
    ceres::Solve(solver_options(o.max_iterations), &problem, &summary);
    s.lines = {lines[0], lines[1]};
    s.cost = summary.final_cost;
    s.stop = stop_of(summary, o.max_iterations);
    return s;
}

// The port lines held to 0 or more where a pair half a wave away fits
// nearly as well, on every point of the band.
judged_lines within_bound(const design::filter_spec& f, const resonator_lines& model,
                          const measured_band& band, solution best, const fit_options& o) {
    const complex_run whole = [&](solution from, int iterations) {
        fit_options limited = o;
        limited.max_iterations = iterations;
        return complex_stage(f, model, band, std::move(from), limited);
    };
    return within_physical_bound(f.f0 * 1e6, std::move(best), whole, o.max_iterations);
}

// Starts for the complex stage from one model of the first stage: the most
// likely port lines for it.
std::vector<solution> line_starts(const design::filter_spec& f, const resonator_lines& model,
                                  const measured_band& band, const std::vector<double>& p,
                                  const fit_options& o) {
    const design::resonator_chain c = chain_of(f, p);
    std::vector<std::complex<double>> s11, s21, s22;
    for (const double freq : band.freq_mhz) {
        const design::s_params s = model_response(c, model, freq);
        s11.push_back(s.s11);
        s21.push_back(s.s21);
        s22.push_back(s.s22);
    }
    const complex_cost cost(f, band, model);
    return fit::line_starts(band, p, s11, s21, s22, cost, o);
}

// The whole search from one start of the resonators: the first stage, the
// port lines for it and its mirror image, the complex fit from the best of
// those, across half wavelengths, and the last run on every point.
judged_lines from_start(const design::filter_spec& f, const resonator_lines& model,
                        const measured_band& band, const measured_band& coarse,
                        std::vector<double> start, const fit_options& o) {
    const unknowns at{f.n};
    const solution first = magnitude_stage(f, model, coarse, std::move(start), o);

    // The first stage cannot tell the filter from its mirror image; the
    // phases of S11 and S22 can.
    std::vector<solution> starts = line_starts(f, model, coarse, first.p, o);
    for (solution& s : line_starts(f, model, coarse, mirrored(at, first.p), o))
        starts.push_back(std::move(s));
    const complex_run run = [&](solution from, int iterations) {
        fit_options limited = o;
        limited.max_iterations = iterations;
        return complex_stage(f, model, coarse, std::move(from), limited);
    };
    solution best = best_of_starts(std::move(starts), run, o.max_iterations);
    best =
        complex_stage(f, model, band,
                      across_half_waves(f.f0 * 1e6, std::move(best), run, o.max_iterations, 12), o);
    return within_bound(f, model, band, std::move(best), o);
}

// A model that matches the measurement at a minimum: a model whose values
// this filter cannot have then explains the measurement as another filter.
bool matched(const solution& s, const fit_result& r, const fit_options& o) {
    return s.stop.at_minimum && r.rms_s21_db <= o.acceptable_rms_db &&
           r.rms_s11_db <= o.acceptable_rms_db;
}

// One model's fit from the design and, where the filter is too far from it
// for that, from resonators detuned at random within -+2 BW/n, four times
// the tuning errors the fit is made for (the same starts in every run).
// `s` is where it ended.
fit_result search(const design::filter_spec& f, const std::vector<double>& g,
                  const resonator_lines& model, const design::resonator_chain* nominal,
                  const measured_band& band, const measured_band& coarse, const fit_options& o,
                  solution& s) {
    const unknowns at{f.n};
    const std::vector<double> designed = unknowns_of(f, design::designed_chain(f, g));
    constexpr int attempts = 5;
    std::mt19937_64 random(22);
    std::uniform_real_distribution<double> offset(-2.0 / f.n, 2.0 / f.n);
    solution best;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::vector<double> start = designed;
        if (attempt > 0)
            for (int i = 1; i <= f.n; ++i) start[std::size_t(at.u(i))] = offset(random);
        const judged_lines judged = from_start(f, model, band, coarse, std::move(start), o);
        s = judged.best;
        fit_result r = findings(f, g, band, model, nominal, chain_of(f, s.p), s.lines, s.stop, o);
        if (r.converged) r.lines_alike = judged.alike;
        // Once the measurement is explained the other starts would only
        // look for a second explanation of it, and a refusal stands.
        if (r.converged || matched(s, r, o)) return r;
        if (s.cost < best.cost) best = s;
    }
    s = best;
    return findings(f, g, band, model, nominal, chain_of(f, s.p), s.lines, s.stop, o);
}

// The nominal values of the lines' model: those whose response is the
// design's circuit's over its passband and a half bandwidth beyond each
// edge, found as the first stage finds a filter's (magnitudes alone: a tap
// reflects with the sign an inverter does not).
// Empty where that fit stops short of a minimum: targets it did not find
// would name elements to turn that are on their values.
std::optional<design::resonator_chain> nominal_of(const design::filter_spec& f,
                                                  const std::vector<double>& g,
                                                  const resonator_lines& lines,
                                                  const fit_options& o) {
    const design::resonator_chain designed = design::designed_chain(f, g);
    measured_band b;
    constexpr int points = 201;
    for (int k = 0; k < points; ++k) {
        const double freq = f.f0 - f.bw + 2.0 * f.bw * k / (points - 1);
        const design::s_params s = design::chain_response(designed, freq);
        b.freq_mhz.push_back(freq);
        b.freq_hz.push_back(freq * 1e6);
        b.s11.push_back(s.s11);
        b.s21.push_back(s.s21);
        b.s12.push_back(s.s12);
        b.s22.push_back(s.s22);
    }
    b.low_hz = b.freq_hz.front();
    b.high_hz = b.freq_hz.back();
    const std::vector<double> start = unknowns_of(f, designed);
    solution s = magnitude_stage(f, lines, b, start, o);
    if (!s.stop.at_minimum) return std::nullopt;
    // A design the same from either port (every Chebyshev, Butterworth or
    // Bessel one) has nominal values the same from either port; the
    // magnitudes leave a little of their trade between the two halves
    // undecided, which would show as one end's element off its target.
    const unknowns at{f.n};
    const std::vector<double> turned = mirrored(at, start);
    bool symmetric = true;
    for (std::size_t k = 0; k < start.size(); ++k)
        symmetric =
            symmetric && std::fabs(turned[k] - start[k]) <= 1e-9 * (1.0 + std::fabs(start[k]));
    if (symmetric) {
        const std::vector<double> other = mirrored(at, s.p);
        for (std::size_t k = 0; k < s.p.size(); ++k) s.p[k] = 0.5 * (s.p[k] + other[k]);
    }
    return chain_of(f, s.p);
}

// The better of two models' fits: one that stands over one that does not;
// of two that stand or two that do not, the one nearer the measurement
// (their residuals are the same rows, and their unknowns as many).
bool better(const fit_result& a, const solution& sa, const fit_result& b, const solution& sb) {
    if (a.converged != b.converged) return a.converged;
    return sa.cost < sb.cost;
}

}  // namespace

fit_result fit_measurement(const design::filter_spec& f, const std::vector<double>& g,
                           const measurement& m, const fit_options& o) {
    const measured_band band = measured_band_of(f, g, m, o);
    // The search runs on a thinned band; the last run on every point.
    const measured_band coarse = thinned(band, search_points(f.n));

    solution narrow;
    const fit_result lumped = search(f, g, narrow_band_model, nullptr, band, coarse, o, narrow);
    if (o.lines_model.narrow_band()) return lumped;

    // The TEM lines' model has the same unknowns, their values at Fo, and
    // over a narrow band the same response but for its taps, which reflect
    // with the opposite sign (a quarter wave more or less of port line): it
    // starts from where the narrow-band model ended, those lines turned, on
    // the thinned band, and goes on to every point only where it comes nearer
    // the measurement there than the narrow-band model does. A fresh search
    // of it runs only where neither explains the measurement.
    const resonator_lines lines = tapped_lines(o.lines_model, f, g);
    solution start = narrow;
    const double quarter_wave_mm = std::numbers::pi / (2.0 * beta_per_mm(f.f0 * 1e6));
    for (double* l : {&start.lines.in_mm, &start.lines.out_mm})
        *l += *l > 0.0 ? -quarter_wave_mm : quarter_wave_mm;
    solution tem = complex_stage(f, lines, coarse, std::move(start), o);
    const double narrow_lines[2] = {narrow.lines.in_mm, narrow.lines.out_mm};
    const double narrow_cost =
        cost_at(complex_cost(f, coarse, narrow_band_model), {narrow.p.data(), narrow_lines});
    const bool nearer = tem.cost < narrow_cost;
    if (lumped.converged && !nearer) return lumped;
    const std::optional<design::resonator_chain> found = nominal_of(f, g, lines, o);
    // Without its own targets the lines' model cannot be judged: the
    // narrow-band model's fit stands, converged or refused.
    if (!found) return lumped;
    const design::resonator_chain& nominal = *found;
    fit_result r;
    if (nearer) {
        const judged_lines judged =
            within_bound(f, lines, band, complex_stage(f, lines, band, std::move(tem), o), o);
        tem = judged.best;
        r = findings(f, g, band, lines, &nominal, chain_of(f, tem.p), tem.lines, tem.stop, o);
        if (r.converged) r.lines_alike = judged.alike;
    }
    if (!lumped.converged && !r.converged && !(nearer && matched(tem, r, o))) {
        solution again;
        fit_result fresh = search(f, g, lines, &nominal, band, coarse, o, again);
        if (!nearer || better(fresh, again, r, tem)) {
            r = std::move(fresh);
            tem = std::move(again);
        }
    }
    return better(r, tem, lumped, narrow) ? r : lumped;
}

}  // namespace brantover::fit
