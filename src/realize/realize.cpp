// From the element values to the dimensions: design equations, rods fitted
// to the capacitances, corrections on the exact model, then the loss.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "design/resonators.hpp"
#include "realize/correction.hpp"
#include "realize/end_effects.hpp"
#include "realize/physics.hpp"
#include "realize/quality.hpp"
#include "realize/realization.hpp"
#include "realize/widening.hpp"

namespace brantover::realize {

namespace {

// The field solution's quadrature tolerance: the couplings then hold far
// below what moves a response. The bound is pessimistic for bars, whose
// corners cost most: at 1e-4 their capacitances already agree closely with
// a solution at 1e-7 (measured: docs/measured-figures.md).
double field_tolerance(const resolved_options& o) {
    return o.rods == crosssection::rod_shape::round ? 1e-7 : 1e-4;
}

std::string number(double v) {
    std::ostringstream s;
    s.precision(4);
    s << v;
    return s.str();
}

failure fit_error(const fit_result& r, const design::bandpass_design& d,
                  const resolved_options& o) {
    const std::string rod = std::to_string(r.rod + 1), next = std::to_string(r.rod + 2);
    const failure impedance =
        failure() + setting::line_impedance + " (" + number(o.line_impedance) + " ohm)";
    const std::string k = r.rod < int(d.k.size()) ? number(d.k[std::size_t(r.rod)]) : "";
    switch (r.failure) {
        case fit_failure::rod_too_large:
            return "rod " + rod + " would not fit between the covers; raise " + impedance +
                   " for thinner rods";
        case fit_failure::bar_too_narrow:
            return "bar " + rod + " would have no width left; lower " + impedance +
                   " or make the bars thinner (" + setting::bar_thickness + ")";
        case fit_failure::rods_touch:
            return "rods " + rod + " and " + next + " would touch for the coupling k(" + rod + "," +
                   next + ") = " + k + "; change " + impedance +
                   (o.kind == realization_kind::combline ? " or lower " + setting::theta0
                                                         : failure());
        case fit_failure::stalled:
            // The solver's failure, not the housing's: what it reached, and
            // no option that nothing showed would help.
            return "the rods' dimensions did not converge: Newton's method on the field "
                   "solution stopped short of its tolerance after " +
                   std::to_string(r.solutions) + " solutions, with " +
                   (r.coupling_off ? "the coupling of rods " + rod + " and " + next
                                   : "rod " + rod + "'s own capacitance") +
                   " " + number(100.0 * r.off) + " % from its target";
        case fit_failure::none: break;
    }
    return "";
}

bool check_filter(const design::filter_spec& f, const std::vector<double>& g, failure& error) {
    if (f.design != filter_design::bandpass) {
        error =
            f.design == filter_design::bandstop
                ? "a realization is of a bandpass filter, not a bandstop filter"
                : "a realization is of a bandpass filter; choose " + setting::design + " bandpass";
        return false;
    }
    const auto usable = [](double v) { return std::isfinite(v) && v > 0.0; };
    // One resonator tapped twice on its rod: the shorted stub under the
    // taps and the rest of the rod put a pole of the taps' susceptance just
    // above the resonance, so its 3 dB centre falls a tenth or more of its
    // bandwidth below its match (12 % at a 4.6 % 3 dB bandwidth), which no
    // tuning or tap height brings within the first-pass bounds.
    if (f.n == 1) {
        error =
            "one resonator is not realized: tapped twice on its rod, its 3 dB centre falls "
            "a tenth of its bandwidth or more below its match, beyond the first-pass bounds "
            "of the ideal circuit; choose " +
            setting::resonators + " 2 or more";
        return false;
    }
    if (f.n < 1 || f.n > 20 || g.size() != std::size_t(f.n) + 2 ||
        !std::all_of(g.begin(), g.end(), usable)) {
        error = "a realization needs 2 to 20 resonators and their element values";
        return false;
    }
    if (!(f.f0 > 0.0 && f.bw > 0.0 && f.bw < f.f0 && std::isfinite(f.f0))) {
        error = "a realization needs Fo above 0 and a bandwidth below Fo";
        return false;
    }
    return true;
}

// The built structure: its dimensions, its own solved capacitance matrix,
// its loss and what it does, against the ideal circuit.
bool describe(const design_state& s, const design::filter_spec& f, const std::vector<double>& g,
              const design::bandpass_design& d, const resolved_options& o, realization& r,
              failure& error) {
    const double f0_hz = f.f0 * 1e6;
    const crosssection::cross_section section = layout(o, s.row);
    crosssection::solve_request request;
    request.tolerance = field_tolerance(o);
    request.charge_square = true;
    crosssection::field_solution field = crosssection::solve_cross_section(section, request);
    if (symmetric_design(d)) {
        mirror_matrix(field.capacitance);
        mirror_matrix(field.charge_square);
    }
    const line_loss loss = line_loss_matrices(field.capacitance, field.charge_square);
    // Couplings as strong as two rods can give may leave a rod no thicker
    // than a wire: refused, as no one machines it.
    for (std::size_t i = 0; i < section.size.size(); ++i)
        if (section.size[i] < o.housing_height * 1e-3 / 25.0) {
            double strongest = 0.0;
            for (const double k : d.k) strongest = std::max(strongest, k);
            error = std::string(o.rods == crosssection::rod_shape::round ? "rod " : "bar ") +
                    std::to_string(i + 1) + " would be only " + number(section.size[i] * 1e3) +
                    " mm across for couplings up to k = " + number(strongest) + "; lower " +
                    setting::line_impedance + " (" + number(o.line_impedance) + " ohm)";
            return false;
        }

    // A tap closer to the rod's open end than its wire is thick cannot be
    // soldered there: the port asks for a coupling the rod's impedance
    // gives only at its very end.
    for (std::size_t k = 0; k < 2; ++k) {
        const double left_mm = (s.length - s.tap[k]) * 1e3;
        if (left_mm >= o.tap_wire_diameter) continue;
        error = "the tap for the external Q of " + number(k == 0 ? d.qe_in : d.qe_out) +
                " would stand " + number(left_mm) + " mm from the open end of rod " +
                std::to_string(k == 0 ? 1 : f.n) + ", closer than the " +
                number(o.tap_wire_diameter) + " mm tap wire is thick; raise " +
                setting::line_impedance + " from " + number(o.line_impedance) + " ohm or " +
                setting::resonators + " from " + std::to_string(f.n);
        return false;
    }

    r = realization{};
    r.options = o;
    r.n = f.n;
    r.housing_height = o.housing_height;
    r.bar_thickness = o.bar_thickness;
    r.housing_width = section.width * 1e3;
    r.rod_length = s.length * 1e3;
    r.housing_length = r.rod_length + open_end_gap(o.housing_height);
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
    r.tap_wire_diameter = o.tap_wire_diameter;
    // The wires run from the side walls to the end rods as they are now
    // (the last correction may have moved the rods by a hair since the
    // ends were found).
    r.tap_wire_length = tap_wire_lengths(section);
    for (std::size_t k = 0; k < 2; ++k) {
        r.tap_wire_impedance[k] = s.ends.wires[k].impedance;
        r.tap_junction[k] = (s.ends.wires[k].junction - o.correction.junction[k]) * 1e9;
        r.tap_wire_length[k] *= 1e3;
    }
    r.qu_rod =
        resonator_q(field.capacitance, field.charge_square, s.length,
                    s.length * 2.0 * std::numbers::pi * f0_hz / light_speed, f0_hz, o.conductivity);
    r.qu_estimate = filter_q(r.qu_rod, g);

    design_state built = s;
    for (int k = 0; k + 1 < f.n; ++k) built.mutual[std::size_t(k)] = -field.capacitance(k, k + 1);
    built.solved = field.capacitance;
    built.sensitivity.clear();
    r.model = make_structure(built);
    for (std::size_t k = 0; k < 2; ++k) r.model.wires[k].length = r.tap_wire_length[k] * 1e-3;
    for (int i = 0; i < f.n; ++i) {
        const Eigen::MatrixXd& extra = o.correction.end_capacitance;
        const double corrected = extra.rows() > i ? extra(i, i) : 0.0;
        r.end_fringing.push_back((r.model.end_capacitance(i, i) - corrected) * 1e12);
        r.gap_inductance.push_back(
            r.loading_capacitance[std::size_t(i)] > 0.0 ? r.model.gap_inductance(i, i) * 1e9 : 0.0);
    }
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
    r.within_bounds = measure_against(r.lossless, r.ideal, f.f0, f.bw).worst() <= 1.0;
    return true;
}

}  // namespace

bool realize_bandpass(const design::filter_spec& f, const std::vector<double>& g,
                      const realize_options& options, realization& r, failure& error) {
    if (!check_filter(f, g, error)) return false;
    resolved_options o;
    if (!resolve_options(options, f.f0, o, error)) return false;
    const double f0_hz = f.f0 * 1e6;
    const design::bandpass_design d = design::design_bandpass(f, g);
    design_targets t;
    if (!design_equations(d, f.n, f0_hz, o, t, error)) return false;

    design_state s;
    s.kind = o.kind;
    s.n = f.n;
    s.bare.assign(std::size_t(f.n), false);
    fit_result last;
    const bool symmetric = symmetric_design(d);
    const refit_rods refit = [&](design_state& state) {
        // Targets that moved by less than a part in 1e5 need no new rods:
        // make_structure's first-order step holds them to far better, and
        // a coupling that far off moves no response figure.
        if (state.fitted.size() == state.mutual.size() && !state.fitted.empty()) {
            double moved = 0.0;
            for (std::size_t k = 0; k < state.mutual.size(); ++k)
                moved = std::max(moved, std::fabs(state.mutual[k] / state.fitted[k] - 1.0));
            if (moved < 1e-5) return true;
        }
        const rod_row before = state.row;
        state.row = predicted_row(o, state.row, state.row_sensitivity, state.fitted, state.mutual);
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
        state.row_sensitivity = last.row_sensitivity;
        if (symmetric) mirror_solution(state);
        return true;
    };
    // The ends as the dimensions have them: each open end's fringing to the
    // wall it faces and the tap wires, which the coupled lines leave out and
    // which move a full-wave model of the lines' design well off Fo.
    const find_ends ends = [&](design_state& state, bool offset) {
        end_geometry at = geometry_of(state);
        at.offset = offset;
        if (!find_end_effects(o, at, state.ends, error)) return false;
        if (symmetric) mirror_ends(state.ends);
        return true;
    };
    error = failure();
    if (!correct_design(s, f, g, o, t.slope, refit, ends, error)) {
        if (error.empty()) error = fit_error(last, d, o);
        return false;
    }

    return describe(s, f, g, d, o, r, error);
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
