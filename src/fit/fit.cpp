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
#include <random>

#include "design/resonators.hpp"
#include "fit/findings.hpp"
#include "fit/measured_band.hpp"
#include "fit/model.hpp"
#include "fit/stage_costs.hpp"
#include "fit/staging.hpp"

namespace brantover::fit {

namespace {

// Couplings and external Qs stay positive; the loss is never a gain.
void keep_physical(ceres::Problem& problem, double* p, const unknowns& at) {
    for (int i = 1; i < at.n; ++i) problem.SetParameterLowerBound(p, at.m(i), 1e-6);
    problem.SetParameterLowerBound(p, at.e_in(), 1e-6);
    problem.SetParameterLowerBound(p, at.e_out(), 1e-6);
    problem.SetParameterLowerBound(p, at.d(), 0.0);
}

solution magnitude_stage(const design::filter_spec& f, const measured_band& band,
                         std::vector<double> start, const fit_options& o) {
    const unknowns at{f.n};
    solution s;
    s.p = std::move(start);
    ceres::Problem problem;
    problem.AddResidualBlock(new magnitude_cost(f, band), nullptr, s.p.data());
    keep_physical(problem, s.p.data(), at);
    ceres::Solver::Summary summary;
    ceres::Solve(solver_options(o.max_iterations), &problem, &summary);
    s.cost = summary.final_cost;
    s.stop = stop_of(summary, o.max_iterations);
    return s;
}

solution complex_stage(const design::filter_spec& f, const measured_band& band, solution start,
                       const fit_options& o) {
    const unknowns at{f.n};
    solution s = std::move(start);
    double lines[2] = {s.lines.in_mm, s.lines.out_mm};
    ceres::Problem problem;
    problem.AddResidualBlock(new complex_cost(f, band), nullptr, s.p.data(), lines);
    keep_physical(problem, s.p.data(), at);
    ceres::Solver::Summary summary;
    ceres::Solve(solver_options(o.max_iterations), &problem, &summary);
    s.lines = {lines[0], lines[1]};
    s.cost = summary.final_cost;
    s.stop = stop_of(summary, o.max_iterations);
    return s;
}

// Starts for the complex stage from one model of the first stage: the most
// likely port lines for it.
std::vector<solution> line_starts(const design::filter_spec& f, const measured_band& band,
                                  const std::vector<double>& p, const fit_options& o) {
    const design::resonator_chain c = chain_of(f, p);
    std::vector<std::complex<double>> s11, s21, s22;
    for (const double freq : band.freq_mhz) {
        const design::s_params s = design::chain_response(c, freq);
        s11.push_back(s.s11);
        s21.push_back(s.s21);
        s22.push_back(s.s22);
    }
    const complex_cost cost(f, band);
    return fit::line_starts(band, p, s11, s21, s22, cost, o);
}

// The whole search from one start of the resonators: the first stage, the
// port lines for it and its mirror image, the complex fit from the best of
// those, across half wavelengths, and the last run on every point.
judged_lines from_start(const design::filter_spec& f, const measured_band& band,
                        const measured_band& coarse, std::vector<double> start,
                        const fit_options& o) {
    const unknowns at{f.n};
    const solution first = magnitude_stage(f, coarse, std::move(start), o);

    // The first stage cannot tell the filter from its mirror image; the
    // phases of S11 and S22 can.
    std::vector<solution> starts = line_starts(f, coarse, first.p, o);
    for (solution& s : line_starts(f, coarse, mirrored(at, first.p), o))
        starts.push_back(std::move(s));
    const complex_run run = [&](solution from, int iterations) {
        fit_options limited = o;
        limited.max_iterations = iterations;
        return complex_stage(f, coarse, std::move(from), limited);
    };
    solution best = best_of_starts(std::move(starts), run, o.max_iterations);
    best = complex_stage(
        f, band, across_half_waves(f.f0 * 1e6, std::move(best), run, o.max_iterations, 12), o);
    const complex_run whole = [&](solution from, int iterations) {
        fit_options limited = o;
        limited.max_iterations = iterations;
        return complex_stage(f, band, std::move(from), limited);
    };
    return within_physical_bound(f.f0 * 1e6, std::move(best), whole, o.max_iterations);
}

}  // namespace

fit_result fit_measurement(const design::filter_spec& f, const std::vector<double>& g,
                           const measurement& m, const fit_options& o) {
    const measured_band band = measured_band_of(f, g, m, o);
    const unknowns at{f.n};
    const std::vector<double> designed = unknowns_of(f, design::designed_chain(f, g));
    // The search runs on a thinned band; the last run on every point.
    const measured_band coarse = thinned(band, search_points(f.n));

    // From the design first; where the filter is too far from it for that,
    // from resonators detuned at random within -+2 BW/n, four times the
    // tuning errors the fit is made for (the same starts in every run).
    constexpr int attempts = 5;
    std::mt19937_64 random(22);
    std::uniform_real_distribution<double> offset(-2.0 / f.n, 2.0 / f.n);
    solution best;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::vector<double> start = designed;
        if (attempt > 0)
            for (int i = 1; i <= f.n; ++i) start[std::size_t(at.u(i))] = offset(random);
        const judged_lines judged = from_start(f, band, coarse, std::move(start), o);
        const solution& s = judged.best;
        fit_result r = findings(f, g, band, chain_of(f, s.p), s.lines, s.stop, o);
        if (r.converged) r.lines_alike = judged.alike;
        // A model at a minimum that matches the measurement but has values
        // this filter cannot have explains the measurement as another
        // filter: the other starts would only look for a second explanation
        // of what is explained, and the refusal stands.
        const bool matched = s.stop.at_minimum && r.rms_s21_db <= o.acceptable_rms_db &&
                             r.rms_s11_db <= o.acceptable_rms_db;
        if (r.converged || matched) return r;
        if (s.cost < best.cost) best = s;
    }
    return findings(f, g, band, chain_of(f, best.p), best.lines, best.stop, o);
}

}  // namespace brantover::fit
