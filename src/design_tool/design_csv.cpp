// The design data as CSV for scripts: one value a row, no text from the
// report, so nothing in a report can break a row.
#include <charconv>
#include <cmath>

#include "design_tool/design_sheet.hpp"
#include "design_tool/fit_sheet.hpp"
#include "shared/physical_constants.hpp"

namespace brantover::design_tool {

namespace {

// Shortest text that reads back as the same double. Every value is finite
// (the options' ranges see to it, and losses are floored) but a fitted
// unloaded Q where no loss is seen: inf.
std::string number(double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

}  // namespace

void csv_row(std::string& s, const char* quantity, int i, int j, double value, const char* unit) {
    s += quantity;
    s += ',';
    if (i >= 0) s += std::to_string(i);
    s += ',';
    if (j >= 0) s += std::to_string(j);
    s += ',' + number(value) + ',' + unit + '\n';
}

namespace {

const auto row = csv_row;

// Every entry of a matrix the model holds, in `scale` of its unit, among
// the rods `among` takes together.
template <class Among>
void matrix_rows(std::string& s, const char* quantity, const Eigen::MatrixXd& m, double scale,
                 const char* unit, Among among) {
    for (Eigen::Index i = 0; i < m.rows(); ++i)
        for (Eigen::Index j = 0; j < m.cols(); ++j)
            if (among(int(i), int(j)))
                row(s, quantity, int(i) + 1, int(j) + 1, m(i, j) * scale, unit);
}

// What the structure's model is built of beyond the dimensions, so that
// another simulator rebuilds it: the rods alone near each wall (rods offset
// along z), the open ends' capacitance matrix as the ends give it (the
// full-wave corrections apart, as the junctions'), the gaps' inductance
// among the loaded rods, and the conductor loss per unit surface
// resistance.
void model_rows(std::string& s, const realize::realization& r) {
    const realize::tem_structure& t = r.model;
    const auto every = [](int, int) { return true; };
    const auto same_wall = [&](int i, int j) {
        return t.short_end[std::size_t(i)] == t.short_end[std::size_t(j)];
    };
    if (t.offset > 0.0) {
        Eigen::MatrixXd alone = t.alone[0] + t.alone[1];
        matrix_rows(s, "near_wall_capacitance", alone, 1.0 / eps0, "", same_wall);
    }
    if (t.end_capacitance.size() > 0) {
        Eigen::MatrixXd ends = t.end_capacitance;
        const Eigen::MatrixXd& extra = r.options.correction.end_capacitance;
        if (extra.rows() == ends.rows() && extra.cols() == ends.cols()) ends -= extra;
        matrix_rows(s, "end_capacitance", ends, 1e12, "pF", every);
        if (extra.rows() == ends.rows() && extra.cols() == ends.cols())
            matrix_rows(s, "em_end_capacitance", extra, 1e12, "pF", every);
    }
    const auto loaded = [&](int i, int j) {
        return t.loading[std::size_t(i)] > 0.0 && t.loading[std::size_t(j)] > 0.0;
    };
    if (t.gap_inductance.size() > 0)
        matrix_rows(s, "gap_inductance", t.gap_inductance, 1e9, "nH", loaded);
    if (t.conductivity > 0.0) {
        matrix_rows(s, "loss_resistance", t.resistance, 1.0, "1/m", every);
        matrix_rows(s, "loss_end_wall", t.end_wall, 1.0, "", same_wall);
    }
}

// The realization's rows, lengths in mm.
void realization_rows(std::string& s, const design_sheet& sheet) {
    const realize::realization& r = sheet.realized->r;
    const int n = r.n;
    row(s, "housing_width", -1, -1, r.housing_width, "mm");
    row(s, "housing_height", -1, -1, r.housing_height, "mm");
    row(s, "housing_length", -1, -1, r.housing_length, "mm");
    for (int i = 1; i <= n; ++i) row(s, "rod_x", i, -1, r.rod_x[std::size_t(i - 1)], "mm");
    const bool bars = r.options.rods == crosssection::rod_shape::bar;
    for (int i = 1; i <= n; ++i)
        row(s, bars ? "bar_width" : "rod_diameter", i, -1, r.rod_size[std::size_t(i - 1)], "mm");
    if (bars) row(s, "bar_thickness", -1, -1, r.bar_thickness, "mm");
    row(s, "rod_length", -1, -1, r.rod_length, "mm");
    for (int i = 1; i <= n; ++i)
        row(s, "rod_short_end", i, -1, r.rod_short_end[std::size_t(i - 1)], "");
    // Every combline rod has one; an interdigital rod only where the design
    // needs one (negative where the rods' length is to take more than the
    // ends give: the model holds it so).
    const bool combline = r.options.kind == realize::realization_kind::combline;
    for (int i = 1; i <= n; ++i) {
        const double c = r.loading_capacitance[std::size_t(i - 1)];
        if (combline || c != 0.0) row(s, "loading_capacitance", i, -1, c, "pF");
    }
    // A realization has two rods or more: the input tap on rod 1, the
    // output tap on rod n.
    row(s, "tap_height", 1, -1, r.tap_height[0], "mm");
    row(s, "tap_height", n, -1, r.tap_height[1], "mm");
    // The ends as built, counted in the loading capacitances and the taps.
    for (int i = 1; i <= n && std::size_t(i) <= r.end_fringing.size(); ++i)
        row(s, "end_fringing", i, -1, r.end_fringing[std::size_t(i - 1)], "pF");
    row(s, "tap_wire_diameter", -1, -1, r.tap_wire_diameter, "mm");
    row(s, "tap_wire_length", 1, -1, r.tap_wire_length[0], "mm");
    row(s, "tap_wire_length", n, -1, r.tap_wire_length[1], "mm");
    row(s, "tap_wire_impedance", 1, -1, r.tap_wire_impedance[0], "ohm");
    row(s, "tap_wire_impedance", n, -1, r.tap_wire_impedance[1], "ohm");
    row(s, "tap_junction_inductance", 1, -1, r.tap_junction[0], "nH");
    row(s, "tap_junction_inductance", n, -1, r.tap_junction[1], "nH");
    // --em-correct: the runs, how close the TEM model came to each before
    // and after the fit (rms |dS|), and the corrections the dimensions hold.
    const emcorrect::correction_record& em = sheet.realized->em;
    const realize::model_correction& c = r.options.correction;
    if (!em.runs.empty()) {
        for (std::size_t k = 0; k < em.runs.size(); ++k) {
            row(s, "em_run_rms_before", int(k) + 1, -1,
                floored_db(20.0 * std::log10(em.runs[k].rms_before)), "dB");
            row(s, "em_run_rms_after", int(k) + 1, -1,
                floored_db(20.0 * std::log10(em.runs[k].rms_after)), "dB");
        }
        if (c.end_capacitance.rows() == n) {
            for (int i = 1; i <= n; ++i)
                row(s, "em_open_end_capacitance", i, -1, c.end_capacitance.row(i - 1).sum() * 1e12,
                    "pF");
            for (int i = 1; i < n; ++i)
                row(s, "em_neighbour_capacitance", i, i + 1, -c.end_capacitance(i - 1, i) * 1e12,
                    "pF");
            row(s, "em_junction_inductance", 1, -1, c.junction[0] * 1e9, "nH");
            row(s, "em_junction_inductance", n, -1, c.junction[1] * 1e9, "nH");
        }
    }
    row(s, "theta0", -1, -1, r.options.theta0, "deg");
    row(s, "conductivity", -1, -1, r.options.conductivity, "S/m");
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            row(s, "capacitance", i, j, r.capacitance[std::size_t(i - 1)][std::size_t(j - 1)], "");
    model_rows(s, r);
    row(s, "qu_estimate", -1, -1, r.qu_estimate, "");
    row(s, "realized_f0", -1, -1, r.realized.f0, "MHz");
    row(s, "realized_bw_3db", -1, -1, r.realized.bw_3db, "MHz");
    // A return loss without any reflection at all would be infinite; the
    // files' floor of 600 dB stands for it.
    row(s, "realized_return_loss", -1, -1, -floored_db(-r.realized.return_loss), "dB");
    // The figures the text sets beside them: the ideal circuit's and the
    // structure's without loss, and whether the latter is within the
    // first-pass bounds of the former (1) or not (0).
    const auto figures = [&](const std::string& name, const realize::response_figures& x) {
        row(s, (name + "_f0").c_str(), -1, -1, x.f0, "MHz");
        row(s, (name + "_bw_3db").c_str(), -1, -1, x.bw_3db, "MHz");
        row(s, (name + "_return_loss").c_str(), -1, -1, -floored_db(-x.return_loss), "dB");
    };
    figures("ideal", r.ideal);
    figures("lossless", r.lossless);
    row(s, "realized_within_bounds", -1, -1, r.within_bounds ? 1.0 : 0.0, "");
}

}  // namespace

namespace {

// The structure's own values: per rod the capacitance that brings its
// resonator on tune (minus the fitted extra at its open end; + more, screw
// in) for every rod, with its interval and how far a pF moves the
// resonator; the neighbours' mutual capacitances; the taps' heights.
void structure_rows(std::string& s, int n, const structurefit::structure_fit_result& x) {
    for (int i = 1; i <= n; ++i) {
        const std::size_t at = std::size_t(i - 1);
        row(s, "fit_tune_capacitance", i, -1, -x.extra_pf[at], "pF");
        row(s, "fit_tune_capacitance_ci95", i, -1, x.extra_ci95_pf[at], "pF");
        row(s, "fit_resonator_mhz_per_pf", i, -1, x.mhz_per_pf[at], "MHz/pF");
    }
    for (int i = 1; i < n; ++i) {
        const fit::fitted_value& m = x.mutual[std::size_t(i - 1)];
        row(s, "fit_mutual_capacitance", i, i + 1, m.value, "pF/m");
        row(s, "fit_mutual_capacitance_deviation", i, i + 1, m.deviation_pct, "%");
        row(s, "fit_mutual_capacitance_ci95", i, i + 1, m.ci95_pct, "%");
    }
    for (std::size_t port = 0; port < 2; ++port) {
        const int rod = port == 0 ? 1 : n;
        row(s, "fit_tap_height", rod, -1, x.tap[port].value, "mm");
        row(s, "fit_tap_height_deviation", rod, -1, x.tap[port].deviation_pct, "%");
        row(s, "fit_tap_height_ci95", rod, -1, x.tap_ci95_mm[port], "mm");
    }
}

}  // namespace

void alike_lines_rows(std::string& s, const std::optional<fit::port_lines>& alike) {
    if (!alike) return;
    row(s, "fit_port_line_alike", 1, -1, alike->in_mm, "mm");
    row(s, "fit_port_line_alike", 2, -1, alike->out_mm, "mm");
}

std::string fit_csv(const design_sheet& sheet, const fit_sheet& fitted) {
    const int n = sheet.filter.n;
    const fit::fit_result& r = fitted.result;
    std::string s;
    row(s, "fit_band_low", -1, -1, r.band_low_hz * 1e-6, "MHz");
    row(s, "fit_band_high", -1, -1, r.band_high_hz * 1e-6, "MHz");
    row(s, "fit_points", -1, -1, r.points, "");
    row(s, "fit_rms_s21", -1, -1, r.rms_s21_db, "dB");
    row(s, "fit_rms_s11", -1, -1, r.rms_s11_db, "dB");
    // The coupled-resonator model kept: 0 narrow-band, 90 quarter-wave
    // lines, less combline lines of that length at Fo.
    if (!fitted.structure) row(s, "fit_model_theta0", -1, -1, r.model.theta0_deg, "deg");
    row(s, "fit_port_line", 1, -1, r.lines.in_mm, "mm");
    row(s, "fit_port_line", 2, -1, r.lines.out_mm, "mm");
    alike_lines_rows(s, r.lines_alike);
    for (int i = 1; i <= n; ++i) {
        const fit::fitted_resonator& res = r.resonators[std::size_t(i - 1)];
        row(s, "fit_resonator_f", i, -1, res.f_mhz, "MHz");
        row(s, "fit_resonator_offset", i, -1, res.offset_mhz, "MHz");
        row(s, "fit_resonator_offset_bw", i, -1, res.offset_pct_bw, "%");
        row(s, "fit_resonator_offset_ci95", i, -1, res.ci95_mhz, "MHz");
    }
    if (fitted.structure) {
        structure_rows(s, n, *fitted.structure);
    } else {
        for (int i = 1; i < n; ++i) {
            const fit::fitted_value& k = r.k[std::size_t(i - 1)];
            row(s, "fit_k", i, i + 1, k.value, "");
            row(s, "fit_k_deviation", i, i + 1, k.deviation_pct, "%");
            row(s, "fit_k_ci95", i, i + 1, k.ci95_pct, "%");
        }
        // Source (0) and load (n+1) against their end resonators, as coupling_bw
        // has them: one resonator has an external Q at each port.
        row(s, "fit_qe", 0, 1, r.qe_in.value, "");
        row(s, "fit_qe_deviation", 0, 1, r.qe_in.deviation_pct, "%");
        row(s, "fit_qe_ci95", 0, 1, r.qe_in.ci95_pct, "%");
        row(s, "fit_qe", n, n + 1, r.qe_out.value, "");
        row(s, "fit_qe_deviation", n, n + 1, r.qe_out.deviation_pct, "%");
        row(s, "fit_qe_ci95", n, n + 1, r.qe_out.ci95_pct, "%");
    }
    // inf where the measurement shows no loss at all.
    row(s, "fit_qu", -1, -1, r.qu, "");
    row(s, "fit_qu_ci95", -1, -1, r.qu_ci95, "");
    // The change each element out of tolerance needs, signed: + raises;
    // fit_unsure_* for those out by less than twice their uncertainty.
    for (const bool sure : {true, false}) {
        const char* prefix = sure ? "fit_tune_" : "fit_unsure_";
        for (const fit::tuning_advice& a : sure ? r.advice : r.unsure) {
            const double sign = a.way == fit::turn::raise ? 1.0 : -1.0;
            // The structure's couplings are its mutual capacitances, its
            // external Qs its taps.
            const std::string resonator = std::string(prefix) + "resonator",
                              coupling = std::string(prefix) +
                                         (fitted.structure ? "mutual_capacitance" : "k"),
                              qe = std::string(prefix) + "qe",
                              tap_name = std::string(prefix) + "tap";
            switch (a.what) {
                case fit::element::resonator:
                    row(s, resonator.c_str(), a.index, -1, sign * a.mhz, "MHz");
                    break;
                case fit::element::coupling:
                    row(s, coupling.c_str(), a.index, a.index + 1, sign * a.percent, "%");
                    break;
                case fit::element::qe_in:
                case fit::element::qe_out: {
                    const bool in = a.what == fit::element::qe_in;
                    if (fitted.structure) {
                        // The tap's move along its rod, mm: + away from its
                        // shorted end.
                        const fit::fitted_value& tap = fitted.structure->tap[in ? 0 : 1];
                        row(s, tap_name.c_str(), in ? 1 : n, -1, tap.target - tap.value, "mm");
                    } else {
                        row(s, qe.c_str(), in ? 0 : n, in ? 1 : n + 1, sign * a.percent, "%");
                    }
                    break;
                }
            }
        }
    }
    return s;
}

std::string design_csv(const design_sheet& sheet) {
    const int n = sheet.filter.n;
    std::string s = "quantity,i,j,value,unit\n";
    for (int i = 0; i <= n + 1; ++i) row(s, "g", i, -1, sheet.g[std::size_t(i)], "");
    if (shows_bandpass(sheet.filter.design)) {
        const bandpass_design& d = sheet.bandpass;
        row(s, "loaded_q", -1, -1, d.loaded_q, "");
        row(s, "qe", 1, -1, d.qe_in, "");
        if (n > 1) row(s, "qe", n, -1, d.qe_out, "");
        for (int i = 1; i < n; ++i) row(s, "k", i, i + 1, d.k[std::size_t(i - 1)], "");
        // Source (0) and load (n+1) couple to the end resonators by Fo/Qe.
        row(s, "coupling_bw", 0, 1, d.qe_in_bw, "MHz");
        for (int i = 1; i < n; ++i)
            row(s, "coupling_bw", i, i + 1, d.k_bw[std::size_t(i - 1)], "MHz");
        row(s, "coupling_bw", n, n + 1, d.qe_out_bw, "MHz");
        for (int i = 1; i <= n; ++i)
            row(s, "tuning_delay", i, -1, d.tuning_delay[std::size_t(i - 1)], "ns");
        row(s, "circuit_loss_at_fo", -1, -1, floored_db(sheet.bandpass_loss_at_f0), "dB");
        if (sheet.analysis) row(s, "analysis_loss_at_fo", -1, -1, sheet.analysis->loss_db, "dB");
    }
    if (shows_bandstop(sheet.filter.design)) {
        const bandstop_design& d = sheet.bandstop;
        for (int i = 1; i <= n; ++i) row(s, "slope", i, -1, d.slope[std::size_t(i - 1)], "");
        for (int i = 1; i <= n; ++i)
            row(s, "slope_ohm", i, -1, d.slope_ohm[std::size_t(i - 1)], "ohm");
        if (d.transformer_ohm > 0.0) row(s, "transformer", -1, -1, d.transformer_ohm, "ohm");
        row(s, "bandstop_loss_at_fo", -1, -1, floored_db(sheet.bandstop_loss_at_f0), "dB");
    }
    if (sheet.realized) realization_rows(s, sheet);
    return s;
}

}  // namespace brantover::design_tool
