// From the element values to the dimensions: design equations, rods fitted
// to the capacitances, corrections on the exact model, then the loss.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "design/resonators.hpp"
#include "realize/correction.hpp"
#include "realize/physics.hpp"
#include "realize/quality.hpp"
#include "realize/realization.hpp"

namespace brantover::realize {

namespace {

// The field solution's quadrature tolerance: the couplings then hold to a
// few parts in a million, far below what moves a response. Bars, whose
// corners cost most, are solved a little coarser.
double field_tolerance(const resolved_options& o) {
    return o.rods == crosssection::rod_shape::round ? 1e-7 : 1e-6;
}

std::string number(double v) {
    std::ostringstream s;
    s.precision(4);
    s << v;
    return s.str();
}

std::string fit_error(const fit_result& r, const design::bandpass_design& d,
                      const resolved_options& o) {
    const std::string rod = std::to_string(r.rod + 1), next = std::to_string(r.rod + 2);
    const std::string impedance = "--line-impedance (" + number(o.line_impedance) + " ohm)";
    const std::string k = r.rod < int(d.k.size()) ? number(d.k[std::size_t(r.rod)]) : "";
    switch (r.failure) {
        case fit_failure::rod_too_large:
            return "rod " + rod + " would not fit between the covers; raise " + impedance +
                   " for thinner rods";
        case fit_failure::bar_too_narrow:
            return "bar " + rod + " would have no width left; lower " + impedance +
                   " or make the bars thinner (--bar-thickness)";
        case fit_failure::rods_touch:
            return "rods " + rod + " and " + next + " would touch for the coupling k(" + rod + "," +
                   next + ") = " + k + "; change " + impedance +
                   (o.kind == realization_kind::combline ? " or lower --theta0" : "");
        case fit_failure::no_spacing:
            return "no spacing of rods " + rod + " and " + next + " gives the coupling k(" + rod +
                   "," + next + ") = " + k + "; change " + impedance + " or --housing-height";
        case fit_failure::none: break;
    }
    return "";
}

bool check_filter(const design::filter_spec& f, const std::vector<double>& g, std::string& error) {
    if (f.design == design::filter_design::bandstop) {
        error = "a realization is of a bandpass filter, not a bandstop filter";
        return false;
    }
    if (f.n < 1 || f.n > 20 || g.size() != std::size_t(f.n) + 2) {
        error = "a realization needs 1 to 20 resonators and their element values";
        return false;
    }
    if (!(f.f0 > 0.0 && f.bw > 0.0 && f.bw < f.f0 && std::isfinite(f.f0))) {
        error = "a realization needs Fo above 0 and a bandwidth below Fo";
        return false;
    }
    return true;
}

}  // namespace

bool realize_bandpass(const design::filter_spec& f, const std::vector<double>& g,
                      const realize_options& options, realization& r, std::string& error) {
    if (!check_filter(f, g, error)) return false;
    resolved_options o;
    if (!resolve_options(options, f.f0, o, error)) return false;
    const double f0_hz = f.f0 * 1e6;
    const design::bandpass_design d = design::design_bandpass(f, g);
    design_targets t;
    if (!design_equations(d, f.n, f0_hz, o, t, error)) return false;

    // A wide filter is reached from a narrow one, where the design equations
    // hold, through bandwidths at most 1.6 times apart: the corrections then
    // start each time from a structure close to the one they look for.
    std::vector<double> widths{std::min(d.fbw, 0.02)};
    while (widths.back() * 1.6 < d.fbw) widths.push_back(widths.back() * 1.6);
    if (widths.back() < d.fbw) widths.push_back(d.fbw);
    design::filter_spec stage = f;
    stage.bw = widths.front() * f.f0;
    design::bandpass_design ds = design::design_bandpass(stage, g);
    design_targets first;
    if (!design_equations(ds, f.n, f0_hz, o, first, error)) return false;

    design_state s;
    s.kind = o.kind;
    s.n = f.n;
    s.length = first.length;
    s.mutual = first.mutual;
    s.loading = first.loading;
    s.bare.assign(std::size_t(f.n), false);
    s.tap = first.tap;
    fit_result last;
    const refit_rods refit = [&](design_state& state) {
        const rod_row before = state.row;
        last = fit_row(o, t.self, state.mutual, state.row, field_tolerance(o));
        // A correction that asks more of the rods than they give (a step
        // extrapolated too far): half the way from the last fitted targets,
        // then a quarter, before giving up.
        for (int halving = 0; halving < 2 && last.failure != fit_failure::none &&
                              state.fitted.size() == state.mutual.size();
             ++halving) {
            for (std::size_t k = 0; k < state.mutual.size(); ++k)
                state.mutual[k] = std::sqrt(state.mutual[k] * state.fitted[k]);
            state.row = before;
            last = fit_row(o, t.self, state.mutual, state.row, field_tolerance(o));
        }
        if (last.failure != fit_failure::none) return false;
        state.solved = last.solution.capacitance;
        state.fitted = state.mutual;
        state.sensitivity = last.sensitivity;
        return true;
    };
    const auto failed = [&] {
        error = fit_error(last, d, o);
        return false;
    };
    if (!refit(s)) return failed();

    // Stage 1 at Fo; interdigital rods shortened where the taps' detuning
    // would need a negative capacitance.
    for (int round = 0; round < 4; ++round) {
        if (!correct_at_f0(s, ds, f0_hz, refit)) return failed();
        if (o.kind == realization_kind::combline || !shorten_for_tuning(s, f0_hz, t.slope)) break;
    }
    // Each bandwidth's solution in terms that change slowly with it (the
    // couplings over the bandwidth, the taps' sin^2 over the bandwidth),
    // extrapolated in ln(bandwidth) from the last two to start the next.
    const double beta0 = 2.0 * std::numbers::pi * f0_hz / light_speed;
    const auto reduced = [&](const design_state& state, double fbw) {
        std::vector<double> q = state.loading;
        for (const double m : state.mutual) q.push_back(m / fbw);
        for (const double h : state.tap) q.push_back(std::pow(std::sin(beta0 * h), 2) / fbw);
        q.push_back(state.length);
        return q;
    };
    const auto restore = [&](design_state& state, const std::vector<double>& q, double fbw) {
        const std::size_t n = std::size_t(f.n);
        state.length = q.back();
        for (std::size_t i = 0; i < n; ++i) state.loading[i] = q[i];
        for (std::size_t k = 0; k + 1 < n; ++k) state.mutual[k] = q[n + k] * fbw;
        for (std::size_t p = 0; p < 2; ++p)
            state.tap[p] =
                std::min(std::asin(std::sqrt(std::clamp(q[2 * n - 1 + p] * fbw, 0.0, 1.0))) / beta0,
                         0.999 * state.length);
    };
    std::vector<std::vector<double>> solved;
    for (std::size_t w = 0; w < widths.size(); ++w) {
        const bool last_width = w + 1 == widths.size();
        if (w > 0) {
            std::vector<double> q = solved.back();
            if (solved.size() >= 2) {
                const double along =
                    std::log(widths[w] / widths[w - 1]) / std::log(widths[w - 1] / widths[w - 2]);
                const std::vector<double>& before = solved[solved.size() - 2];
                for (std::size_t i = 0; i < q.size(); ++i) q[i] += (q[i] - before[i]) * along;
            }
            restore(s, q, widths[w]);
            stage.bw = widths[w] * f.f0;
            ds = design::design_bandpass(stage, g);
            if (!refit(s)) return failed();
        }
        // Stage 2 over the band; at the last bandwidth the rods are refitted
        // until the couplings they give stay put.
        for (int round = 0, shortened = 0; round < (last_width ? 4 : 1); ++round) {
            const std::vector<double> before = s.mutual;
            fit_response(s, stage, g, t.slope, symmetric_design(ds), last_width);
            // A rod that would need a negative capacitance: all rods shorter,
            // that one bare, and the fit again.
            if (o.kind == realization_kind::interdigital && shortened < 3 &&
                shorten_for_tuning(s, f0_hz, t.slope)) {
                ++shortened;
                --round;
                continue;
            }
            if (!refit(s)) return failed();
            double change = 0.0;
            for (std::size_t k = 0; k < before.size(); ++k)
                change = std::max(change, std::fabs(s.mutual[k] / before[k] - 1.0));
            if (!last_width || change < 1e-4) break;
        }
        solved.push_back(reduced(s, widths[w]));
    }

    // The built structure: the solved matrix itself, and its loss.
    const crosssection::cross_section section = layout(o, s.row);
    crosssection::solve_request request;
    request.tolerance = field_tolerance(o);
    request.charge_square = true;
    const crosssection::field_solution field = crosssection::solve_cross_section(section, request);
    const line_loss loss = line_loss_matrices(field.capacitance, field.charge_square);
    // Couplings as strong as two rods can give may leave a rod no thicker
    // than a wire: refused, as no one machines it.
    for (std::size_t i = 0; i < section.size.size(); ++i)
        if (section.size[i] < o.housing_height * 1e-3 / 25.0) {
            double strongest = 0.0;
            for (const double k : d.k) strongest = std::max(strongest, k);
            error = std::string(o.rods == crosssection::rod_shape::round ? "rod " : "bar ") +
                    std::to_string(i + 1) + " would be only " + number(section.size[i] * 1e3) +
                    " mm across for couplings up to k = " + number(strongest) +
                    "; lower --line-impedance (" + number(o.line_impedance) + " ohm)";
            return false;
        }

    r = realization{};
    r.options = o;
    r.n = f.n;
    r.housing_height = o.housing_height;
    r.bar_thickness = o.bar_thickness;
    r.housing_width = section.width * 1e3;
    r.rod_length = s.length * 1e3;
    r.housing_length = r.rod_length + o.housing_height / 4.0;
    for (int i = 0; i < f.n; ++i) {
        r.rod_x.push_back(section.x[std::size_t(i)] * 1e3);
        r.rod_size.push_back(section.size[std::size_t(i)] * 1e3);
        r.rod_short_end.push_back(short_end(o.kind, i));
        r.loading_capacitance.push_back(s.loading[std::size_t(i)] * 1e12);
        std::vector<double> row;
        for (int j = 0; j < f.n; ++j) row.push_back(field.capacitance(i, j));
        r.capacitance.push_back(row);
    }
    r.tap_height = {s.tap[0] * 1e3, s.tap[1] * 1e3};
    r.qu_rod =
        resonator_q(field.capacitance, field.charge_square, s.length,
                    s.length * 2.0 * std::numbers::pi * f0_hz / light_speed, f0_hz, o.conductivity);
    r.qu_estimate = filter_q(r.qu_rod, g);

    design_state built = s;
    for (int k = 0; k + 1 < f.n; ++k) built.mutual[std::size_t(k)] = -field.capacitance(k, k + 1);
    built.solved = field.capacitance;
    built.sensitivity.clear();
    r.model = make_structure(built);
    r.model.conductivity = o.conductivity;
    r.model.resistance = loss.resistance;
    r.model.end_wall = loss.end_wall;

    design::filter_spec lossless = f;
    lossless.qu = HUGE_VAL;
    const tem_model with_loss(r.model, true), without(r.model, false);
    r.realized = measure_response([&](double mhz) { return with_loss.response(mhz * 1e6); }, f.f0,
                                  f.bw, f.n);
    r.lossless =
        measure_response([&](double mhz) { return without.response(mhz * 1e6); }, f.f0, f.bw, f.n);
    r.ideal = measure_response(
        [&](double mhz) { return design::bandpass_circuit(lossless, g, mhz); }, f.f0, f.bw, f.n);
    return true;
}

std::vector<design::s_params> realized_response(const realization& r,
                                                const std::vector<double>& f_mhz) {
    const tem_model m(r.model, true);
    std::vector<design::s_params> s;
    s.reserve(f_mhz.size());
    for (const double f : f_mhz) s.push_back(m.response(f * 1e6));
    return s;
}

}  // namespace brantover::realize
