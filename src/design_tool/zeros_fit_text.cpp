// The fit of a coupling matrix as text, CSV rows and the head of the fitted
// model's Touchstone file.
#include <cmath>
#include <cstdio>

#include "design_tool/fit_sheet.hpp"
#include "design_tool/zeros_sheet.hpp"
#include "tools/inert_text.hpp"

namespace brantover::design_tool {

namespace {

std::string pair_name(int i, int j, int n) { return matrix_node(i, n) + "-" + matrix_node(j, n); }

bool cross(int i, int j) { return j != i + 1; }

// "resonator 3: 1.200 MHz low: raise it", "coupling 3-6 (cross): 5.0 %
// tight: loosen it", "the input's external Q: 4.1 % high: couple it more".
std::string advice_line(const fit::matrix_advice& a, int n) {
    char buffer[160];
    const bool raise = a.way == fit::turn::raise;
    if (a.i == a.j) {
        std::snprintf(buffer, sizeof buffer, "resonator %d: %.3f MHz %s: tune it %s", a.i, a.amount,
                      raise ? "low" : "high", raise ? "higher" : "lower");
    } else if (a.i == 0 || a.j == n + 1) {
        const std::string port = a.i == 0 ? "input (S-" + matrix_node(a.j, n) + ")"
                                          : "output (" + matrix_node(a.i, n) + "-L)";
        // A low external Q is a port coupled too tightly.
        std::snprintf(buffer, sizeof buffer, "external Q of the %s: %.1f %% %s: couple it %s",
                      port.c_str(), a.amount, raise ? "low" : "high",
                      raise ? "more loosely" : "more tightly");
    } else {
        std::snprintf(buffer, sizeof buffer, "coupling %s%s: %.1f %% %s: make it %s",
                      pair_name(a.i, a.j, n).c_str(), cross(a.i, a.j) ? " (cross)" : "", a.amount,
                      raise ? "loose" : "tight", raise ? "tighter" : "looser");
    }
    return buffer;
}

}  // namespace

std::string zeros_fit_text(const zeros_sheet& sheet, const zeros_fit& fitted) {
    const fit::matrix_fit_result& r = fitted.result;
    const int n = sheet.filter.n;
    std::string s;
    line(s, "Fitted to %s: %d points over %.6g to %.6g MHz",
         tools::one_line_text(fitted.file).c_str(), r.points, r.band_low_hz * 1e-6,
         r.band_high_hz * 1e-6);
    line(s, "  rms |dS21| %.1f dB, |dS11| %.1f dB; port lines %.3f mm (input), %.3f mm (output);",
         r.rms_s21_db, r.rms_s11_db, r.lines.in_mm, r.lines.out_mm);
    alike_lines_text(s, r.lines_alike);
    if (std::isinf(r.qu))
        line(s, "  no loss seen");
    else
        line(s, "  unloaded Q %.0f", r.qu);
    if (r.one_and_a_half_port)
        line(s, "  S12 and S22 written as zeros: fitted to S11 and S21 alone.");
    line(s, "  Each value with the half-width of its 95 %% interval (+-), from the residuals.");
    s += '\n';
    line(s, "Resonators   fitted MHz   off its design        +-");
    for (const fit::matrix_element& e : r.resonators)
        line(s, "  %2d %14.4f %+11.4f MHz %9.4f", e.i, e.value, e.deviation, e.ci95);
    line(s, "Couplings        k fitted    its design   off by      +-");
    for (const fit::matrix_element& e : r.couplings)
        line(s, "  %-7s %+12.7f %+12.7f %+7.2f %% %6.2f %%%s", pair_name(e.i, e.j, n).c_str(),
             e.value, e.target, e.deviation, e.ci95, cross(e.i, e.j) ? "  cross" : "");
    line(s, "External Qs     fitted    its design   off by      +-");
    for (const fit::matrix_element& e : r.ports)
        line(s, "  %-7s %12.4f %12.4f %+7.2f %% %6.2f %%", pair_name(e.i, e.j, n).c_str(), e.value,
             e.target, e.deviation, e.ci95);
    s += '\n';
    const fit::tolerances& t = fit::fit_options{}.tolerance;
    if (r.advice.empty()) {
        line(s, "Nothing to turn that the fit is sure of (tolerances: resonators %.3g %% of BW,",
             t.resonator_pct_bw);
        line(s, "couplings %.3g %%, external Qs %.3g %%).", t.coupling_pct, t.qe_pct);
    } else {
        line(s, "To turn (out of tolerance by more than its 95 %% interval):");
        for (const fit::matrix_advice& a : r.advice) line(s, "  %s", advice_line(a, n).c_str());
    }
    if (!r.unsure.empty()) {
        line(s, "Out of tolerance, but by less than its 95 %% interval: the measurement does not");
        line(s, "tell these from nominal (a band of Fo -+ 1.5 BW tells more); not to turn yet:");
        for (const fit::matrix_advice& a : r.unsure) line(s, "  %s", advice_line(a, n).c_str());
    }
    return s;
}

std::string zeros_fit_csv(const zeros_sheet& sheet, const zeros_fit& fitted) {
    const fit::matrix_fit_result& r = fitted.result;
    const int n = sheet.filter.n;
    std::string s;
    csv_row(s, "fit_points", -1, -1, r.points, "");
    csv_row(s, "fit_rms_s21", -1, -1, r.rms_s21_db, "dB");
    csv_row(s, "fit_rms_s11", -1, -1, r.rms_s11_db, "dB");
    csv_row(s, "fit_port_line", 1, -1, r.lines.in_mm, "mm");
    csv_row(s, "fit_port_line", 2, -1, r.lines.out_mm, "mm");
    alike_lines_rows(s, r.lines_alike);
    for (const fit::matrix_element& e : r.resonators) {
        csv_row(s, "fit_resonator_f", e.i, -1, e.value, "MHz");
        // From the resonator's design frequency (M(i,i) is not 0 where the
        // zeros are not symmetric).
        csv_row(s, "fit_resonator_offset", e.i, -1, e.deviation, "MHz");
        csv_row(s, "fit_resonator_offset_bw", e.i, -1, e.deviation / sheet.filter.bw * 100.0, "%");
        csv_row(s, "fit_resonator_offset_ci95", e.i, -1, e.ci95, "MHz");
    }
    for (const fit::matrix_element& e : r.couplings) {
        csv_row(s, "fit_k", e.i, e.j, e.value, "");
        csv_row(s, "fit_k_deviation", e.i, e.j, e.deviation, "%");
        csv_row(s, "fit_k_ci95", e.i, e.j, e.ci95, "%");
    }
    for (const fit::matrix_element& e : r.ports) {
        csv_row(s, "fit_qe", e.i, e.j, e.value, "");
        csv_row(s, "fit_qe_deviation", e.i, e.j, e.deviation, "%");
        csv_row(s, "fit_qe_ci95", e.i, e.j, e.ci95, "%");
    }
    csv_row(s, "fit_qu", -1, -1, r.qu, "");
    csv_row(s, "fit_qu_ci95", -1, -1, r.qu_ci95, "");
    // The change each element out of tolerance needs, signed: + raises;
    // fit_unsure_* for those out by less than their interval.
    for (const bool sure : {true, false}) {
        const std::string prefix = sure ? "fit_tune_" : "fit_unsure_";
        for (const fit::matrix_advice& a : sure ? r.advice : r.unsure) {
            const double sign = a.way == fit::turn::raise ? 1.0 : -1.0;
            const std::string what = prefix + (a.i == a.j                 ? "resonator"
                                               : a.i == 0 || a.j == n + 1 ? "qe"
                                                                          : "k");
            csv_row(s, what.c_str(), a.i, a.i == a.j ? -1 : a.j, sign * a.amount,
                    a.i == a.j ? "MHz" : "%");
        }
    }
    return s;
}

std::string zeros_fit_touchstone_head(const zeros_sheet& sheet, const zeros_fit& fitted) {
    const fit::matrix_fit_result& r = fitted.result;
    char buffer[256];
    std::string s = "! brantover-design: S-parameters of the coupling matrix fitted to " +
                    tools::one_line_text(fitted.file) + ", seen through the fitted port lines\n";
    s += "! the design: " + filter_description(sheet.filter) + "\n";
    std::snprintf(buffer, sizeof buffer,
                  "! fitted over %.10g to %.10g MHz: rms |dS21| %.4g dB, |dS11| %.4g dB; port "
                  "lines of air %.6g mm (input), %.6g mm (output)\n",
                  r.band_low_hz * 1e-6, r.band_high_hz * 1e-6, r.rms_s21_db, r.rms_s11_db,
                  r.lines.in_mm, r.lines.out_mm);
    s += buffer;
    s += "! at every frequency of the measurement, in Hz as measured\n";
    s += touchstone_values_comment;
    s += "# HZ S DB R 50\n";
    return s;
}

}  // namespace brantover::design_tool
