// The fit in the coupled-resonator fit's stages (fit/staging.hpp): the
// structure's changes fitted first to what port lines do not change, from
// the drawing; then the port lines looked for with that structure and its
// mirror image; the complex fit from the most promising starts, across half
// wavelengths of line, on a thinned band; the last run on every point.
#include "structurefit/structure_fit.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <random>

#include "fit/findings.hpp"
#include "fit/measured_band.hpp"
#include "fit/model.hpp"
#include "fit/refusal.hpp"
#include "fit/stage_costs.hpp"
#include "fit/staging.hpp"
#include "fit/uncertainty.hpp"
#include "structurefit/structure_costs.hpp"
#include "structurefit/structure_unknowns.hpp"

namespace brantover::structurefit {

namespace {

using fit::solution;

// The points the search runs on before its last run on every point: eight
// a resonator (the fewest a band may hold), eighty at least. The structure
// ties its resonators, couplings and taps to one geometry, and fewer points
// tell its 2n + 4 unknowns apart than the coupled-resonator model's free
// elements need; each point costs a lossy and n + 2 lossless evaluations of
// the model.
std::size_t search_points(int n) { return std::max<std::size_t>(80, 8 * std::size_t(n)); }

solution run_stage(const realize::tem_structure& drawn, const fit::measured_band& band, solution s,
                   stage which, int iterations) {
    double lines[2] = {s.lines.in_mm, s.lines.out_mm};
    ceres::Problem problem;
    auto* cost = new structure_cost(drawn, band, which);
    if (which == stage::magnitude)
        problem.AddResidualBlock(cost, nullptr, s.p.data());
    else
        problem.AddResidualBlock(cost, nullptr, s.p.data(), lines);
    // No bounds: Ceres evaluates the Jacobian at every trial step of a
    // bounded problem, three times the work; a structure the model cannot
    // be made of gives no response and the step is shortened, and values
    // no filter has are refused after the fit.
    ceres::Solver::Summary summary;
    // With derivatives of the lossless structure the last digits come
    // slowly; the answers need four, and the noise of any measurement
    // leaves no more.
    ceres::Solver::Options options = fit::solver_options(iterations);
    options.function_tolerance = 1e-7;
    options.parameter_tolerance = 1e-8;
    ceres::Solve(options, &problem, &summary);
    s.lines = {lines[0], lines[1]};
    s.cost = summary.final_cost;
    s.stop = fit::stop_of(summary, iterations);
    return s;
}

std::vector<solution> line_starts(const realize::tem_structure& drawn,
                                  const fit::measured_band& band, const std::vector<double>& p,
                                  const fit::fit_options& o) {
    std::vector<std::complex<double>> s11, s21, s22;
    for (const design::s_params& s : changed_response(drawn, p, band.freq_hz)) {
        s11.push_back(s.s11);
        s21.push_back(s.s21);
        s22.push_back(s.s22);
    }
    const structure_cost cost(drawn, band, stage::complex);
    return fit::line_starts(band, p, s11, s21, s22, cost, o);
}

fit::judged_lines search(const design::filter_spec& f, const realize::tem_structure& drawn,
                         const fit::measured_band& band, const fit::measured_band& coarse,
                         std::vector<double> start, const fit::fit_options& o) {
    const structure_unknowns at{f.n};
    solution first;
    first.p = std::move(start);
    first = run_stage(drawn, coarse, std::move(first), stage::magnitude, o.max_iterations);
    // The first stage cannot tell the filter from its mirror image; the
    // phases of S11 and S22 can.
    std::vector<solution> starts = line_starts(drawn, coarse, first.p, o);
    for (solution& s : line_starts(drawn, coarse, at.mirrored(first.p), o))
        starts.push_back(std::move(s));
    const fit::complex_run run = [&](solution from, int iterations) {
        return run_stage(drawn, coarse, std::move(from), stage::complex, iterations);
    };
    solution best = fit::best_of_starts(std::move(starts), run, o.max_iterations);
    // The structure's taps cannot make up for half a wavelength of line as
    // freely as an external Q can: a neighbour that is the answer shows it
    // within a few iterations.
    constexpr int quick = 5;
    best = fit::across_half_waves(f.f0 * 1e6, std::move(best), run, o.max_iterations, quick);
    best = run_stage(drawn, band, std::move(best), stage::complex, o.max_iterations);
    const fit::complex_run whole = [&](solution from, int iterations) {
        return run_stage(drawn, band, std::move(from), stage::complex, iterations);
    };
    return fit::within_physical_bound(f.f0 * 1e6, std::move(best), whole, o.max_iterations);
}

std::string format(const char* pattern, double v) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, v);
    return text;
}

// The first value no such structure can have, or one too far from the
// drawing for the measurement to be of it; empty where none.
std::string impossible(const design::filter_spec& f, const fit::measured_band& band,
                       const realize::realization& r, const structure_fit_result& x) {
    const realize::tem_structure& drawn = r.model;
    const double reach_low = band.low_hz * 1e-6 - f.bw, reach_high = band.high_hz * 1e-6 + f.bw;
    for (int i = 1; i <= f.n; ++i) {
        const std::size_t at = std::size_t(i - 1);
        const double own =
            drawn.loading[at] * 1e12 +
            (drawn.end_capacitance.size() ? drawn.end_capacitance(i - 1, i - 1) * 1e12 : 0.0);
        const std::string rod = "the fit puts " + format("%.4g pF", x.extra_pf[at]) +
                                " more at rod " + std::to_string(i) + "'s open end";
        if (!(x.extra_pf[at] > -own)) return rod + ", more than the open end has to lose";
        const double fi = x.fit.resonators[at].f_mhz;
        if (!(fi >= reach_low && fi <= reach_high))
            return rod + ", which puts its resonator at " + format("%.6g MHz", fi) +
                   ", beyond what the band can place (" + format("%.6g", reach_low) + " to " +
                   format("%.6g MHz", reach_high) + ")";
    }
    if (!(x.fit.qu > 0.0 && std::isfinite(x.fit.qu)))
        return "the fit puts the unloaded Q at " + format("%.6g", x.fit.qu) +
               ", a Q no resonator has";
    constexpr double furthest_factor = 2.0;  // as the coupled-resonator fit's
    const auto far = [&](const fit::fitted_value& v) {
        const double ratio = v.value / v.target;
        return !(ratio >= 1.0 / furthest_factor && ratio <= furthest_factor);
    };
    for (std::size_t i = 0; i < x.mutual.size(); ++i)
        if (far(x.mutual[i]))
            return "the fit puts the mutual capacitance of rods " + std::to_string(i + 1) +
                   " and " + std::to_string(i + 2) + " at " +
                   format("%.4g pF/m", x.mutual[i].value) + ", the drawing's " +
                   format("%.4g", x.mutual[i].target) + ": the measurement is not of this filter";
    for (std::size_t port = 0; port < 2; ++port) {
        const double h = x.tap[port].value;
        if (!(h > 0.0 && h < r.rod_length) || far(x.tap[port]))
            return "the fit puts the " + std::string(port == 0 ? "input" : "output") + " tap at " +
                   format("%.4g mm", h) + " on its rod, the drawing's " +
                   format("%.4g mm", x.tap[port].target) +
                   ": the measurement is not of this filter";
    }
    return {};
}

fit::fitted_value beside(double value, double target) {
    return {value, target, (value / target - 1.0) * 100.0};
}

structure_fit_result findings(const design::filter_spec& f, const realize::realization& r,
                              const fit::measured_band& band, const solution& s,
                              const std::vector<double>& mhz_per_pf, const fit::fit_options& o) {
    const structure_unknowns at{f.n};
    structure_fit_result x;
    fit::fit_result& common = x.fit;
    common.band_low_hz = band.low_hz;
    common.band_high_hz = band.high_hz;
    common.band_from = band.origin;
    common.default_low_hz = band.default_low_hz;
    common.default_high_hz = band.default_high_hz;
    common.points = int(band.size());
    common.one_and_a_half_port = !band.two_port;
    x.fitted = changed_structure(r.model, s.p);
    double s21 = 0.0, s11 = 0.0;
    const std::vector<design::s_params> model = changed_response(r.model, s.p, band.freq_hz);
    for (std::size_t k = 0; k < band.size(); ++k) {
        const double beta = fit::beta_per_mm(band.freq_hz[k]);
        const auto in = std::polar(1.0, -beta * s.lines.in_mm);
        const auto out = std::polar(1.0, -beta * s.lines.out_mm);
        s21 += std::norm(model[k].s21 * in * out - band.s21[k]);
        s11 += std::norm(model[k].s11 * in * in - band.s11[k]);
    }
    common.rms_s21_db = fit::rms_db(s21, band.size());
    common.rms_s11_db = fit::rms_db(s11, band.size());
    common.lines = s.lines;

    x.mhz_per_pf = mhz_per_pf;
    for (int i = 1; i <= f.n; ++i) {
        const double c = s.p[std::size_t(at.c(i))];
        const double off = mhz_per_pf[std::size_t(i - 1)] * c;
        x.extra_pf.push_back(c);
        common.resonators.push_back({f.f0 + off, off, off / f.bw * 100.0});
    }
    for (int i = 1; i < f.n; ++i) {
        const double drawn = mutual_capacitance(r.model, i) * 1e12;
        x.mutual.push_back(beside(drawn * (1.0 + s.p[std::size_t(at.m(i))]), drawn));
    }
    for (std::size_t port = 0; port < 2; ++port) {
        const double up = s.p[std::size_t(port == 0 ? at.t_in() : at.t_out())];
        x.tap[port] = beside(r.tap_height[port] + up, r.tap_height[port]);
    }
    // The response goes with q^2: either sign is the same conductor.
    const double q = std::fabs(s.p[std::size_t(at.q())]);
    common.qu_design = r.qu_estimate;
    common.qu = r.qu_estimate / q;

    std::string why = fit::unmatched(model_name(r), common, s.stop, f.f0, f.bw, o);
    if (why.empty()) why = impossible(f, band, r, x);
    if (why.empty()) why = fit::short_of_minimum(common, s.stop);
    why = fit::beside_passbands(band, why);
    if (!why.empty()) {
        structure_fit_result refused;
        refused.fit = fit::refused(common, std::move(why));
        return refused;
    }
    common.converged = true;

    // How sure: the unknowns' 95 % intervals, in each value's terms.
    const double line_mm[2] = {s.lines.in_mm, s.lines.out_mm};
    const structure_cost cost(r.model, band, stage::complex);
    const std::vector<double> sigma =
        fit::standard_deviations(cost, {s.p.data(), line_mm}, band.size());
    const auto ci = [&](int u) { return fit::ci95_factor * sigma[std::size_t(u)]; };
    for (int i = 1; i <= f.n; ++i) {
        x.extra_ci95_pf.push_back(ci(at.c(i)));
        common.resonators[std::size_t(i - 1)].ci95_mhz =
            std::fabs(mhz_per_pf[std::size_t(i - 1)]) * ci(at.c(i));
    }
    for (int i = 1; i < f.n; ++i)
        x.mutual[std::size_t(i - 1)].ci95_pct =
            100.0 * ci(at.m(i)) / (1.0 + s.p[std::size_t(at.m(i))]);
    for (std::size_t port = 0; port < 2; ++port) {
        x.tap_ci95_mm[port] = ci(port == 0 ? at.t_in() : at.t_out());
        x.tap[port].ci95_pct = 100.0 * x.tap_ci95_mm[port] / x.tap[port].value;
    }
    common.qu_ci95 = common.qu * ci(at.q()) / q;

    // The elements to turn, judged as the coupled-resonator fit judges
    // them: the couplings by their mutual capacitance, the external Qs by
    // their taps' heights at half the tolerance.
    fit::fit_result judged = common;
    judged.k = x.mutual;
    judged.qe_in = x.tap[0];
    judged.qe_out = x.tap[1];
    fit::tolerances t = o.tolerance;
    t.qe_pct *= 0.5;
    for (const fit::tuning_advice& a : fit::advice_for(judged, t))
        (fit::sure(judged, a) ? common.advice : common.unsure).push_back(a);
    return x;
}

// A band that holds only part of the design's passband: over it a screw at
// one rod looks much like screws at others and a change of the couplings,
// the fit lands in a minimum of its own, and the intervals, taken at that
// minimum, do not cover the truth. Refused before any fitting, with the
// band that tells them apart.
void refuse_part_of_passband(const fit::measured_band& band) {
    if (!band.designed.open_below && !band.designed.open_above) return;
    throw fit::fit_error("the band " + format("%.6g", band.low_hz * 1e-6) + " to " +
                         format("%.6g MHz", band.high_hz * 1e-6) +
                         " holds only part of the design's passband: the structure's screws, "
                         "couplings and taps cannot be told apart on it; the default band, " +
                         format("%.6g", band.default_low_hz * 1e-6) + " to " +
                         format("%.6g MHz", band.default_high_hz * 1e-6) +
                         " (without --band), holds it whole");
}

}  // namespace

std::string model_name(const realize::realization& r) {
    return std::string("the realized ") +
           (r.options.kind == realize::realization_kind::combline ? "combline" : "interdigital") +
           " structure's TEM model";
}

structure_fit_result fit_structure(const design::filter_spec& f, const std::vector<double>& g,
                                   const realize::realization& r, const fit::measurement& m,
                                   const fit::fit_options& o) {
    const fit::measured_band band = fit::measured_band_of(f, g, m, o);
    refuse_part_of_passband(band);
    const fit::measured_band coarse = fit::thinned(band, search_points(f.n));
    const std::vector<double> sensitivity = mhz_per_pf(r.model, f.f0 * 1e6);
    const structure_unknowns at{f.n};
    // From the drawing first; where the part is too far from it for that,
    // from screws turned at random to move each resonator within -+2 BW/n,
    // as the coupled-resonator fit's restarts (the same starts every run).
    constexpr int attempts = 3;
    std::mt19937_64 random(22);
    std::uniform_real_distribution<double> offset(-2.0 / f.n, 2.0 / f.n);
    solution best;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::vector<double> start = at.nominal();
        if (attempt > 0)
            for (int i = 1; i <= f.n; ++i)
                start[std::size_t(at.c(i))] =
                    offset(random) * f.bw / sensitivity[std::size_t(i - 1)];
        const fit::judged_lines judged = search(f, r.model, band, coarse, std::move(start), o);
        const solution& s = judged.best;
        structure_fit_result x = findings(f, r, band, s, sensitivity, o);
        if (x.fit.converged) x.fit.lines_alike = judged.alike;
        // A model at a minimum that matches the measurement with values no
        // such part has explains it as another filter: the refusal stands.
        const bool matched = s.stop.at_minimum && x.fit.rms_s21_db <= o.acceptable_rms_db &&
                             x.fit.rms_s11_db <= o.acceptable_rms_db;
        if (x.fit.converged || matched) return x;
        if (s.cost < best.cost) best = s;
    }
    return findings(f, r, band, best, sensitivity, o);
}

}  // namespace brantover::structurefit
