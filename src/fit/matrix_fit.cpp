// The fit of a coupling matrix in stages, as the in-line fit runs: the
// magnitudes first (what port lines do not change), then the port lines
// looked for with that model, then the complex S-parameters from the most
// promising lines and their neighbours half a wavelength away. The values
// it finds are judged against their 95 % intervals: only an element out of
// tolerance by more than its interval is named to turn.
#include "fit/matrix_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "fit/findings.hpp"
#include "fit/line_search.hpp"
#include "fit/matrix_model.hpp"
#include "fit/measured_band.hpp"
#include "fit/model.hpp"
#include "fit/refusal.hpp"
#include "fit/stage_costs.hpp"
#include "fit/staging.hpp"
#include "fit/uncertainty.hpp"

namespace brantover::fit {

namespace {

// The coupling matrix's unknowns are many and its S-parameters near their
// zeros small: QR and tolerances a hundred times tighter than the in-line
// fit's.
ceres::Solver::Options precise_options(int iterations) {
    ceres::Solver::Options s = solver_options(iterations);
    s.linear_solver_type = ceres::DENSE_QR;
    s.function_tolerance = 1e-12;
    s.gradient_tolerance = 1e-14;
    s.parameter_tolerance = 1e-12;
    return s;
}

void run(ceres::Problem& problem, solution& s, const matrix_unknowns& at, int iterations) {
    // The loss is never a gain.
    problem.SetParameterLowerBound(s.p.data(), at.d(), 0.0);
    ceres::Solver::Summary summary;
    ceres::Solve(precise_options(iterations), &problem, &summary);
    s.cost = summary.final_cost;
    s.stop = stop_of(summary, iterations);
}

solution magnitude_stage(const matrix_unknowns& at, const matrix_band& b, std::vector<double> p,
                         int iterations) {
    solution s;
    s.p = std::move(p);
    ceres::Problem problem;
    problem.AddResidualBlock(new matrix_magnitude_cost(at, b), nullptr, s.p.data());
    run(problem, s, at, iterations);
    return s;
}

solution complex_stage(const matrix_unknowns& at, const matrix_band& b, solution s,
                       int iterations) {
    double lines[2] = {s.lines.in_mm, s.lines.out_mm};
    ceres::Problem problem;
    problem.AddResidualBlock(new matrix_complex_cost(at, b), nullptr, s.p.data(), lines);
    run(problem, s, at, iterations);
    s.lines = {lines[0], lines[1]};
    return s;
}

// Starts for the complex stage from the model p: the likeliest port lines
// for it.
std::vector<solution> line_starts(const matrix_unknowns& at, const matrix_band& b,
                                  const std::vector<double>& p, const fit_options& o) {
    std::vector<std::complex<double>> s11, s22, s21;
    matrix_point r;
    for (double w : b.w) {
        respond(at, p.data(), w, r);
        s11.push_back(r.s11);
        s22.push_back(r.s22);
        s21.push_back(r.s21);
    }
    const matrix_complex_cost cost(at, b);
    return fit::line_starts(*b.band, p, s11, s21, s22, cost, o);
}

std::string text(const char* format, double v) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

matrix_fit_result findings(const matrix_design& d, const matrix_unknowns& at, const matrix_band& b,
                           const solution& s, const fit_options& o) {
    const measured_band& band = *b.band;
    matrix_fit_result r;
    r.band_low_hz = band.low_hz;
    r.band_high_hz = band.high_hz;
    r.points = int(band.size());
    r.one_and_a_half_port = !b.two_port;
    r.lines = s.lines;
    const double fbw = d.bw_mhz / d.f0_mhz;
    double e21 = 0.0, e11 = 0.0;
    matrix_point point;
    for (std::size_t k = 0; k < band.size(); ++k) {
        respond(at, s.p.data(), b.w[k], point);
        const double beta = beta_per_mm(band.freq_hz[k]);
        const auto in = std::polar(1.0, -beta * s.lines.in_mm),
                   out = std::polar(1.0, -beta * s.lines.out_mm);
        e11 += std::norm(point.s11 * in * in - band.s11[k]);
        e21 += std::norm(point.s21 * in * out - band.s21[k]);
    }
    r.rms_s21_db = rms_db(e21, band.size());
    r.rms_s11_db = rms_db(e11, band.size());
    const auto residual = [&] {
        return "rms |dS21| " + text("%.1f dB", r.rms_s21_db) + " and |dS11| " +
               text("%.1f dB", r.rms_s11_db) + " over " + text("%.6g", band.low_hz * 1e-6) +
               " to " + text("%.6g MHz", band.high_hz * 1e-6);
    };
    if (!s.stop.at_minimum) {
        r.refusal =
            "the fit did not converge: the solver stopped short of a minimum; " + residual();
        return r;
    }
    if (r.rms_s21_db > o.acceptable_rms_db || r.rms_s11_db > o.acceptable_rms_db) {
        r.refusal = "the fit did not converge: " + residual() + " (" +
                    text("%.0f dB", o.acceptable_rms_db) + " or less needed)" +
                    band_hint(d.f0_mhz, d.bw_mhz, o);
        return r;
    }
    // A value this filter cannot have: why, and no values at all.
    const auto refused = [&r](std::string why) {
        r.resonators.clear();
        r.couplings.clear();
        r.ports.clear();
        r.refusal = std::move(why);
        return r;
    };
    const crosscoupled::coupling_matrix fitted = matrix_of(at, s.p.data());
    const matrix_complex_cost cost(at, b);
    const double line_mm[2] = {s.lines.in_mm, s.lines.out_mm};
    const std::vector<double> sigma = standard_deviations(cost, {s.p.data(), line_mm}, b.w.size());
    const auto tuned = [&](double m_ii) {
        return crosscoupled::bandpass_frequency(-m_ii, d.f0_mhz, d.bw_mhz);
    };
    for (std::size_t k = 0; k < at.entries.size(); ++k) {
        const auto [i, j] = at.entries[k];
        const double v = s.p[k], target = d.m(i, j), sd = ci95_factor * sigma[k];
        matrix_element e{i, j, 0.0, 0.0, 0.0, 0.0};
        if (i == j) {
            e.value = tuned(v);
            e.target = tuned(target);
            e.deviation = e.value - e.target;
            e.ci95 = 0.5 * std::abs(tuned(v + sd) - tuned(v - sd));
            if (std::abs(e.deviation) > d.bw_mhz)
                return refused("the fit puts resonator " + std::to_string(i) + " at " +
                               text("%.6g MHz", e.value) + ", a bandwidth or more from its " +
                               "design's " + text("%.6g MHz", e.target) +
                               ": the measurement is not of this filter");
            r.resonators.push_back(e);
            continue;
        }
        const double ratio = v / target;
        if (!(ratio >= 0.5 && ratio <= 2.0))
            return refused("the fit puts M(" + std::to_string(i) + "," + std::to_string(j) +
                           ") at " + text("%.6g", v) + ", " + text("%.3g", ratio) +
                           " times the design's " + text("%.6g", target) +
                           ": the measurement is not of this filter");
        const bool port = i == 0 || j == at.n + 1;
        if (port) {
            // Qe = 1 / (FBW M^2): its relative change twice the coupling's.
            e.value = 1.0 / (fbw * v * v);
            e.target = 1.0 / (fbw * target * target);
            e.deviation = (e.value / e.target - 1.0) * 100.0;
            e.ci95 = 200.0 * sd / std::abs(v) * e.value / e.target;
            r.ports.push_back(e);
        } else {
            e.value = v * fbw;
            e.target = target * fbw;
            e.deviation = (ratio - 1.0) * 100.0;
            e.ci95 = 100.0 * sd / std::abs(target);
            r.couplings.push_back(e);
        }
    }
    const double loss = s.p[std::size_t(at.d())];
    r.qu = loss > 0.0 ? d.f0_mhz / (d.bw_mhz * loss) : std::numeric_limits<double>::infinity();
    r.qu_ci95 = loss > 0.0 ? r.qu * ci95_factor * sigma[std::size_t(at.d())] / loss
                           : std::numeric_limits<double>::infinity();
    r.loss = loss;
    r.fitted = fitted;
    // What to turn: out of tolerance by more than its interval; out of
    // tolerance by less, not sure.
    const tolerances& t = o.tolerance;
    const auto judge = [&r](const matrix_element& e, double tol) {
        if (!(std::abs(e.deviation) > tol)) return;
        (std::abs(e.deviation) > e.ci95 ? r.advice : r.unsure)
            .push_back(
                {e.i, e.j, e.deviation < 0.0 ? turn::raise : turn::lower, std::abs(e.deviation)});
    };
    for (const matrix_element& e : r.resonators) judge(e, t.resonator_pct_bw / 100.0 * d.bw_mhz);
    for (const matrix_element& e : r.couplings) judge(e, t.coupling_pct);
    for (const matrix_element& e : r.ports) judge(e, t.qe_pct);
    r.converged = true;
    return r;
}

}  // namespace

matrix_fit_result fit_coupling_matrix(const matrix_design& d, const design::filter_spec& f,
                                      const std::vector<double>& g, const measurement& m,
                                      const fit_options& o) {
    const measured_band band = measured_band_of(f, g, m, o, band_for(f, o));
    const matrix_band b = matrix_band_of(band, d.f0_mhz, d.bw_mhz);
    const measured_band coarse_points =
        thinned(band, std::max<std::size_t>(200, 30 * std::size_t(d.m.n)));
    const matrix_band coarse = matrix_band_of(coarse_points, d.f0_mhz, d.bw_mhz);
    const matrix_unknowns at = unknowns_of(d.m);
    std::vector<double> start;
    for (const auto& [i, j] : at.entries) start.push_back(d.m(i, j));
    start.push_back(std::isinf(d.qu) ? 0.0 : d.f0_mhz / (d.bw_mhz * d.qu));

    const solution first = magnitude_stage(at, coarse, start, o.max_iterations);
    const complex_run on_coarse = [&](solution from, int iterations) {
        return complex_stage(at, coarse, std::move(from), iterations);
    };
    solution best =
        best_of_starts(line_starts(at, coarse, first.p, o), on_coarse, o.max_iterations);
    if (best.p.empty()) best.p = first.p;
    best = across_half_waves(d.f0_mhz * 1e6, std::move(best), on_coarse, o.max_iterations, 12);
    best = complex_stage(at, b, std::move(best), o.max_iterations);
    const complex_run on_band = [&](solution from, int iterations) {
        return complex_stage(at, b, std::move(from), iterations);
    };
    const judged_lines last =
        within_physical_bound(d.f0_mhz * 1e6, std::move(best), on_band, o.max_iterations);
    matrix_fit_result r = findings(d, at, b, last.best, o);
    if (r.converged) r.lines_alike = last.alike;
    return r;
}

design::s_params matrix_measured_response(const crosscoupled::coupling_matrix& m,
                                          const matrix_design& d, double loss,
                                          const port_lines& lines, double freq_hz) {
    const crosscoupled::s_params s = crosscoupled::matrix_response(
        m, crosscoupled::normalized_frequency(freq_hz * 1e-6, d.f0_mhz, d.bw_mhz), loss);
    const double beta = beta_per_mm(freq_hz);
    const std::complex<double> in = std::polar(1.0, -beta * lines.in_mm),
                               out = std::polar(1.0, -beta * lines.out_mm);
    return {s.s11 * in * in, s.s21 * in * out, s.s12 * in * out, s.s22 * out * out};
}

}  // namespace brantover::fit
