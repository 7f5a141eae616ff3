/*
 * Builds the search of the complex stage out of a few steps. solver_options and stop_of set up and
 * read one Ceres run. line_pairs proposes port-line lengths from the reflections, and line_starts
 * prices each pair with a cost. best_of_starts runs the cheapest few, across_half_waves hops half
 * wavelengths away from the best, and within_physical_bound tries lines pulled back into 0 .. half
 * a wave. Every run goes through the caller's complex_run. Solutions are compared by cost alone,
 * and a default solution's cost is infinite, so it loses to any finite result.
 */
#include "fit/staging.hpp"

#include <algorithm>
#include <numbers>

#include "fit/line_search.hpp"
#include "fit/model.hpp"
#include "fit/stage_costs.hpp"

namespace brantover::fit {

// iterations bounds each run; the three tolerances are Ceres's stop tests on relative cost change,
// gradient size and step size.
ceres::Solver::Options solver_options(int iterations) {
    ceres::Solver::Options s;
    s.minimizer_type = ceres::TRUST_REGION;
    s.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    s.linear_solver_type = ceres::DENSE_NORMAL_CHOLESKY;
    s.max_num_iterations = iterations;
    s.function_tolerance = 1e-10;
    s.gradient_tolerance = 1e-12;
    s.parameter_tolerance = 1e-10;
    s.logging_type = ceres::SILENT;
    s.minimizer_progress_to_stdout = false;
    s.num_threads = 1;
    return s;
}

solver_stop stop_of(const ceres::Solver::Summary& summary, int iterations) {
    solver_stop s;
    // A run that stopped on its iteration limit or failed is not at a minimum, even when its
    // result is usable.
    s.at_minimum = summary.termination_type == ceres::CONVERGENCE && summary.IsSolutionUsable();
    // The first entry is the start, before any iteration.
    s.iterations = summary.iterations.empty() ? 0 : int(summary.iterations.size()) - 1;
    // For example, 51 summary entries give 50 iterations; with a budget of 50, at_limit is true.
    s.at_limit = s.iterations >= iterations;
    return s;
}

std::vector<port_lines> line_pairs(const measured_band& band,
                                   const std::vector<std::complex<double>>& s11,
                                   const std::vector<std::complex<double>>& s21,
                                   const std::vector<std::complex<double>>& s22,
                                   const fit_options& o) {
    // Up to three lengths per port, so at most nine pairs in all.
    constexpr int per_port = 3;
    const auto in = line_candidates(s11, band.s11, band.freq_hz, o.longest_line_mm, per_port);
    const auto out = line_candidates(s22, band.s22, band.freq_hz, o.longest_line_mm, per_port);
    std::vector<port_lines> pairs;
    for (const double l_in : in) {
        std::vector<double> through_out = out;
        // Without S22, the input line's delay exp(-j beta l_in) is taken off the model's S21, and
        // the output line is sought in what is left against the measured S21, once per input
        // candidate.
        if (!band.two_port) {
            std::vector<std::complex<double>> through;
            std::vector<double> half;
            for (std::size_t k = 0; k < band.size(); ++k) {
                through.push_back(s21[k] * std::polar(1.0, -beta_per_mm(band.freq_hz[k]) * l_in));
                // Halving each frequency makes line_candidates, which reads a reflection's double
                // pass, read S21's single pass as the same length.
                half.push_back(0.5 * band.freq_hz[k]);
            }
            through_out = line_candidates(through, band.s21, half, o.longest_line_mm, per_port);
        }
        for (const double l_out : through_out) pairs.push_back({l_in, l_out});
    }
    return pairs;
}

// Every start keeps the same p; cost is evaluated with p as block 0 and the pair as block 1, so it
// must be a two-block cost such as complex_cost.
std::vector<solution> line_starts(const measured_band& band, const std::vector<double>& p,
                                  const std::vector<std::complex<double>>& s11,
                                  const std::vector<std::complex<double>>& s21,
                                  const std::vector<std::complex<double>>& s22,
                                  const ceres::CostFunction& cost, const fit_options& o) {
    std::vector<solution> starts;
    for (const port_lines& lines : line_pairs(band, s11, s21, s22, o)) {
        solution s;
        s.p = p;
        s.lines = lines;
        const double l[2] = {lines.in_mm, lines.out_mm};
        s.cost = cost_at(cost, {s.p.data(), l});
        starts.push_back(std::move(s));
    }
    return starts;
}

// Starts are sorted by their starting cost, and at most the three cheapest are run. With no start,
// or when every run's cost is infinite or NaN, a default solution with empty p and infinite cost
// comes back.
solution best_of_starts(std::vector<solution> starts, const complex_run& run, int iterations) {
    std::sort(starts.begin(), starts.end(),
              [](const solution& a, const solution& b) { return a.cost < b.cost; });
    constexpr std::size_t tried = 3;
    solution best;
    for (std::size_t i = 0; i < std::min(tried, starts.size()); ++i) {
        solution s = run(starts[i], iterations);
        if (s.cost < best.cost) best = std::move(s);
    }
    return best;
}

solution across_half_waves(double f0_hz, solution best, const complex_run& run, int iterations,
                           int quick_iterations) {
    // beta * half_wave_mm = pi, half a wavelength at f0_hz.
    const double half_wave_mm = std::numbers::pi / beta_per_mm(f0_hz);
    // A short run never gets more iterations than a full one.
    const int quick = std::min(iterations, quick_iterations);
    // At most four rounds, each of eight quick runs and one full run.
    for (int round = 0; round < 4; ++round) {
        solution promising;
        for (const int at_in : {-1, 0, 1}) {
            for (const int at_out : {-1, 0, 1}) {
                if (at_in == 0 && at_out == 0) continue;
                solution start = best;
                start.lines.in_mm += at_in * half_wave_mm;
                start.lines.out_mm += at_out * half_wave_mm;
                solution s = run(std::move(start), quick);
                if (s.cost < promising.cost) promising = std::move(s);
            }
        }
        // Written with `!`, so a NaN cost also ends the search, as does no improvement.
        if (!(promising.cost < best.cost)) break;
        solution s = run(std::move(promising), iterations);
        if (!(s.cost < best.cost)) break;
        best = std::move(s);
    }
    return best;
}

// towards moves a line below -slack up by half a wave and one above half a wave less the slack
// down by half a wave. With a 100 mm half wave and 2 mm of slack, -10 becomes 90 and 99 becomes
// -1. Each shift is run from the original best but judged against the current judged.best, which
// earlier shifts can change.
judged_lines within_physical_bound(double f0_hz, solution best, const complex_run& run,
                                   int iterations) {
    const double half_wave_mm = std::numbers::pi / beta_per_mm(f0_hz);
    const double slack = 0.02 * half_wave_mm;
    const auto physical = [&](const port_lines& l) {
        return l.in_mm >= -slack && l.out_mm >= -slack;
    };
    // Half a wave towards 0 .. half a wave at a port, or none.
    const auto towards = [&](double mm) {
        return mm < -slack ? half_wave_mm : mm > half_wave_mm - slack ? -half_wave_mm : 0.0;
    };
    const double at_in = towards(best.lines.in_mm), at_out = towards(best.lines.out_mm);
    std::vector<port_lines> shifts;
    if (at_in != 0.0) shifts.push_back({at_in, 0.0});
    if (at_out != 0.0) shifts.push_back({0.0, at_out});
    if (at_in != 0.0 && at_out != 0.0) shifts.push_back({at_in, at_out});

    judged_lines judged;
    judged.best = best;
    for (const port_lines& shift : shifts) {
        solution start = best;
        start.lines.in_mm += shift.in_mm;
        start.lines.out_mm += shift.out_mm;
        solution s = run(std::move(start), iterations);
        const double cost = judged.best.cost;
        // A result more than twice the current cost, or NaN, is dropped.
        if (!(s.cost <= 2.0 * cost)) continue;
        // Less than half the cost is clearly better, and any earlier alike pair is forgotten.
        if (s.cost < 0.5 * cost) {
            judged.best = std::move(s);
            judged.alike.reset();
            continue;
        }
        // Alike: the physical pair of the two; of two as physical, the better.
        const bool taken =
            physical(s.lines) != physical(judged.best.lines) ? physical(s.lines) : s.cost < cost;
        if (taken) {
            judged.alike = judged.best.lines;
            judged.best = std::move(s);
        } else {
            judged.alike = s.lines;
        }
    }
    return judged;
}

}  // namespace brantover::fit
