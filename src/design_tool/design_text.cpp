// The design data as readable text.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "design_tool/design_sheet.hpp"
#include "design_tool/fit_sheet.hpp"
#include "shared/filter_kinds.hpp"
#include "tools/inert_text.hpp"

namespace brantover::design_tool {

// Formats into a 512-byte buffer, so vsnprintf cuts a line longer than 511 characters there; every
// line then ends in a newline, which design_text relies on when it drops the last one.
void line(std::string& s, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    s += buffer;
    s += '\n';
}

namespace {

// Infinity stands for no resonator loss; any finite Q is printed rounded to a whole number, e.g.
// 1234.6 gives "unloaded Q 1235".
std::string quality(double qu) {
    if (std::isinf(qu)) return "lossless resonators (Q infinite)";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "unloaded Q %.0f", qu);
    return buffer;
}

// Infinity and NaN both take the first branch; finite losses are printed to three decimals, e.g.
// 0.1234 as "0.123 dB".
std::string loss_text(double db) {
    if (!std::isfinite(db)) return "no transmission";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f dB", db);
    return buffer;
}

void head(std::string& s, const design_sheet& sheet) {
    const filter_spec& f = sheet.filter;
    // A design of both kinds is named first; any value other than both or bandstop reads as
    // bandpass.
    const char* designs = f.design == filter_design::both       ? "bandpass and bandstop"
                          : f.design == filter_design::bandstop ? "bandstop"
                                                                : "bandpass";
    // The plural s is left off only for a single resonator.
    line(s, "%s %s filter of %d resonator%s", response_title(f.resp), designs, f.n,
         f.n == 1 ? "" : "s");
    std::string ripple;
    // The ripple is shown only for equal-ripple responses, where it sets the band edge; otherwise
    // the string stays empty and the format adds nothing.
    if (kind_of(f.resp).equal_ripple) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, ", ripple %.3f dB", f.ripple);
        ripple = buffer;
    }
    // FBW is the bandwidth as a percentage of Fo: Fo 1000 MHz and BW 50 MHz give 5.0000 %.
    line(s, "  Fo %.3f MHz, BW %.3f MHz (FBW %.4f %%)%s, %s", f.f0, f.bw, 100.0 * f.bw / f.f0,
         ripple.c_str(), quality(f.qu).c_str());
    // The file name comes from the command line and is passed through one_line_text before it is
    // printed.
    if (sheet.source.from_report) {
        line(s, "  From report %ld (line %ld) of %s.", sheet.source.report, sheet.source.first_line,
             tools::one_line_text(sheet.source.file).c_str());
        line(s, "  The report header holds the ripple to 3 decimals and the unloaded Q to a");
        line(s, "  whole number: the design takes them as printed.");
    }
    s += '\n';
}

void prototype(std::string& s, const design_sheet& sheet) {
    const int n = sheet.filter.n;
    line(s, "Low-pass prototype element values (g1 next to the source; band edge at %s)",
         kind_of(sheet.filter.resp).equal_ripple ? "the ripple level" : "3 dB");
    // Loops over n + 2 values, g0 to g(n+1), so sheet.g must hold at least n + 2 entries; the
    // first and last are marked as source and load.
    for (int i = 0; i <= n + 1; ++i)
        line(s, "  g%-2d = %10.6f%s", i, sheet.g[std::size_t(i)],
             i == 0       ? "  (source)"
             : i == n + 1 ? "  (load)"
                          : "");
    s += '\n';
}

void bandpass(std::string& s, const design_sheet& sheet) {
    const filter_spec& f = sheet.filter;
    const bandpass_design& d = sheet.bandpass;
    line(s, "Coupled-resonator bandpass filter");
    line(s, "  Loaded Q       Fo/BW  = %10.4f", d.loaded_q);
    if (f.n == 1) {
        // One resonator couples to both ports alike (g0 = g2 = 1).
        line(s, "  External Q     Qe     = %10.4f    Fo/Qe      = %10.4f MHz  (at each port)",
             d.qe_in, d.qe_in_bw);
    } else {
        // With two or more resonators the output port is resonator n, so its labels are built from
        // n: n = 5 gives Qe5 and Fo/Qe5, padded to keep the columns aligned.
        line(s, "  External Q     Qe1    = %10.4f    Fo/Qe1     = %10.4f MHz", d.qe_in, d.qe_in_bw);
        char qe[16], bw[16];
        std::snprintf(qe, sizeof qe, "Qe%d", f.n);
        std::snprintf(bw, sizeof bw, "Fo/Qe%d", f.n);
        line(s, "                 %-7s= %10.4f    %-11s= %10.4f MHz", qe, d.qe_out, bw,
             d.qe_out_bw);
    }
    // One row per entry of d.k, labelled with the pair it couples: entry 0 is k(1,2); only the
    // first row carries the word Coupling.
    for (std::size_t i = 0; i < d.k.size(); ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "k(%zu,%zu)", i + 1, i + 2);
        line(s, "  %-14s %-7s= %10.6f    k Fo       = %10.4f MHz", i == 0 ? "Coupling" : "", label,
             d.k[i], d.k_bw[i]);
    }
    line(s, "  Tuning: group delay of the input reflection at Fo with resonators 1 .. i");
    line(s, "  tuned and resonator i+1 short-circuited");
    // Each tuning delay is printed with i counted from 1, matching the 1 .. i of the heading
    // above.
    for (std::size_t i = 0; i < d.tuning_delay.size(); ++i)
        line(s, "    i = %-2zu  tau = %10.4f ns", i + 1, d.tuning_delay[i]);
    std::string analysis;
    // The analysis's loss is appended only when the report had a row at Fo; its frequency is
    // printed as the report printed it.
    if (sheet.analysis) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "; the analysis's row at %s MHz: %.2f dB",
                      sheet.analysis->frequency.c_str(), sheet.analysis->loss_db);
        analysis = buffer;
    }
    line(s, "  Circuit loss at Fo: %s%s", loss_text(sheet.bandpass_loss_at_f0).c_str(),
         analysis.c_str());
    s += '\n';
}

void bandstop(std::string& s, const design_sheet& sheet) {
    const filter_spec& f = sheet.filter;
    const bandstop_design& d = sheet.bandstop;
    line(s, "Bandstop filter: series-resonant branches shunting a %.0f ohm line a quarter", d.z0);
    line(s, "wavelength apart");
    line(s, "  Branch      x/Z0       x (ohm)");
    for (std::size_t i = 0; i < d.slope.size(); ++i)
        line(s, "    %-2zu  %10.4f  %12.4f", i + 1, d.slope[i], d.slope_ohm[i]);
    // The transformer line appears only for a positive impedance, and shows the load's element
    // value g(n+1) beside it.
    if (d.transformer_ohm > 0.0)
        line(s, "  Output quarter-wave transformer: %.4f ohm (g%d = %.6f)", d.transformer_ohm,
             f.n + 1, sheet.g[std::size_t(f.n) + 1]);
    line(s, "  Circuit loss at Fo: %s", loss_text(sheet.bandstop_loss_at_f0).c_str());
    // The analysis models its bandstop filter otherwise: an engineer comparing
    // the two must not take the difference for a fault of either.
    const double apart = sheet.bandstop_loss_at_f0 - sheet.analysis_bandstop_loss_at_f0;
    char difference[64] = "";
    // When either loss is infinite the difference is infinite or NaN, and the bracketed distance
    // is left out rather than printed as inf or nan.
    if (std::isfinite(apart))
        std::snprintf(difference, sizeof difference, " (%.1f dB apart)", std::fabs(apart));
    line(s, "  Note: brantover's bandstop table is the complement of its bandpass");
    line(s, "  transmission, 1 - |S21|^2, not the response of this classical bandstop");
    line(s, "  filter: at Fo the table reads %s, this circuit %s%s.",
         loss_text(sheet.analysis_bandstop_loss_at_f0).c_str(),
         loss_text(sheet.bandstop_loss_at_f0).c_str(), difference);
    line(s, "  The two have one shape for the Butterworth response only.");
    s += '\n';
}

// Decimals of a frequency in MHz that show a thousandth of the bandwidth,
// two at least: a narrow filter is tuned in kHz.
int mhz_decimals(double bw) {
    // Three decimals for a 1 MHz bandwidth, one more for each factor of ten narrower: BW 50 MHz
    // gives 3 - 1 = 2, BW 0.5 MHz gives 3 - (-1) = 4; the result is held within 2 .. 9.
    const int d = 3 - int(std::floor(std::log10(bw)));
    return d < 2 ? 2 : d > 9 ? 9 : d;
}

// The external Q of a port as the design text names it.
std::string qe_name(int n, bool input) {
    // A single resonator has one external Q at each port, told apart as in and out; otherwise the
    // names match the bandpass text's Qe1 and Qe<n>.
    if (n == 1) return input ? "Qe in" : "Qe out";
    return "Qe" + std::to_string(input ? 1 : n);
}

void fit_head(std::string& s, const design_sheet& sheet, const fit_sheet& fitted) {
    const fit::fit_result& r = fitted.result;
    const tools::touchstone_summary& m = fitted.summary;
    const int d = mhz_decimals(sheet.filter.bw);
    // The structure's model name is read from sheet.realized, so a structure fit needs the sheet
    // to hold a realization.
    const std::string model = fitted.structure ? structurefit::model_name(sheet.realized->r)
                                               : std::string("the coupled-resonator model");
    line(s, "Fit of %s to the measurement %s", model.c_str(),
         tools::one_line_text(fitted.file).c_str());
    // The model and target lines belong to the coupled-resonator fit only; the target line appears
    // only when the model is not narrow-band.
    if (!fitted.structure) {
        line(s, "  Model: %s", resonators_text(r.model).c_str());
        if (!r.model.narrow_band())
            line(s,
                 "  Targets: the model's values whose response over the passband is the "
                 "design's");
    }
    // Frequencies arrive in Hz and are shown in MHz with the bandwidth's decimals, so a narrow
    // filter's band edges are not rounded together.
    line(s, "  %ld points from %.*f to %.*f MHz; fitted over %.*f to %.*f MHz (%d points)",
         m.points, d, m.first_frequency * 1e-6, d, m.last_frequency * 1e-6, d, r.band_low_hz * 1e-6,
         d, r.band_high_hz * 1e-6, r.points);
    if (r.band_from == fit::band_origin::measured_passband) {
        line(s, "  The band is chosen about the measured passband, off the design's: its 3 dB");
        line(s, "  edges with the design's skirts beside them (--band sets another)");
    }
    // Each note of the measurement's summary is passed through one_line_text before it is printed.
    for (const std::string& note : m.notes)
        line(s, "  Note: %s", tools::one_line_text(note).c_str());
    line(s, "  Residual: rms |dS21| %.1f dB, rms |dS11| %.1f dB", r.rms_s21_db, r.rms_s11_db);
    line(s, "  Port lines (air, removed): input %.1f mm, output %.1f mm", r.lines.in_mm,
         r.lines.out_mm);
    alike_lines_text(s, r.lines_alike);
    if (r.one_and_a_half_port)
        line(s,
             "  S12 and S22 written as zeros (a one-and-a-half-port analyser): fitted to S11 "
             "and S21 alone.");
    s += '\n';
}

// "+3.41 %".
std::string percent_text(double percent) {
    // Always signed, two decimals: 3.414 gives "+3.41 %", -0.5 gives "-0.50 %".
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f %%", percent);
    return text;
}

// "0.012", or "large" where the measurement leaves a value nearly free.
std::string interval_text(double half_width, int decimals) {
    // The negated comparison sends NaN as well as infinity and anything from 1e6 up to "large", as
    // none of them is below 1e6.
    if (!(half_width < 1e6)) return "large";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, half_width);
    return text;
}

void fit_table(std::string& s, const design_sheet& sheet, const fit_sheet& fitted) {
    const filter_spec& f = sheet.filter;
    const fit::fit_result& r = fitted.result;
    const int d = mhz_decimals(f.bw);
    // Each deviation with the half-width of its 95 % interval.
    line(s, "  Element            target        fitted    deviation           95 %% interval +-");
    // Resonator rows print frequencies with the bandwidth's decimals and the interval with one
    // more, so the interval shows finer than the offset.
    for (std::size_t i = 0; i < r.resonators.size(); ++i) {
        const fit::fitted_resonator& res = r.resonators[i];
        char label[32];
        std::snprintf(label, sizeof label, "f%zu (MHz)", i + 1);
        char deviation[64];
        std::snprintf(deviation, sizeof deviation, "%+.*f MHz, %+.2f %% of BW", d, res.offset_mhz,
                      res.offset_pct_bw);
        line(s, "  %-12s %12.*f  %12.*f  %-27s %s MHz", label, d, res.target_mhz, d, res.f_mhz,
             deviation, interval_text(res.ci95_mhz, d + 1).c_str());
    }
    for (std::size_t i = 0; i < r.k.size(); ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "k(%zu,%zu)", i + 1, i + 2);
        line(s, "  %-12s %12.6f  %12.6f  %-27s %s %%", label, r.k[i].target, r.k[i].value,
             percent_text(r.k[i].deviation_pct).c_str(), interval_text(r.k[i].ci95_pct, 2).c_str());
    }
    // Input first, then output, each named by qe_name so that a single resonator reads Qe in and
    // Qe out.
    for (const bool input : {true, false}) {
        const fit::fitted_value& qe = input ? r.qe_in : r.qe_out;
        line(s, "  %-12s %12.4f  %12.4f  %-27s %s %%", qe_name(f.n, input).c_str(), qe.target,
             qe.value, percent_text(qe.deviation_pct).c_str(),
             interval_text(qe.ci95_pct, 2).c_str());
    }
    // A non-finite Qu keeps its default word; the deviation is printed only when both are finite,
    // e.g. design 2000 and fitted 1800 give -10.0 %.
    char design_q[32] = "    lossless", fitted_q[32] = "     no loss", deviation[32] = "";
    if (std::isfinite(r.qu_design)) std::snprintf(design_q, sizeof design_q, "%12.0f", r.qu_design);
    if (std::isfinite(r.qu)) std::snprintf(fitted_q, sizeof fitted_q, "%12.0f", r.qu);
    if (std::isfinite(r.qu_design) && std::isfinite(r.qu))
        std::snprintf(deviation, sizeof deviation, "  %+.1f %%",
                      (r.qu / r.qu_design - 1.0) * 100.0);
    line(s, "  %-12s %s  %s%s", "Qu", design_q, fitted_q, deviation);
    s += '\n';
}

// The structure's fit: per rod its resonator's frequency and the extra
// capacitance at its open end that moves it there, the neighbours' mutual
// capacitances, the taps' heights and the Qu, each beside the drawing's.
void structure_table(std::string& s, const design_sheet& sheet, const fit_sheet& fitted) {
    const filter_spec& f = sheet.filter;
    const fit::fit_result& r = fitted.result;
    // Called only when fitted.structure holds a value, as fit_text checks before choosing this
    // table.
    const structurefit::structure_fit_result& x = *fitted.structure;
    const int d = mhz_decimals(f.bw);
    line(s, "  Element            drawn         fitted    deviation           95 %% interval +-");
    for (std::size_t i = 0; i < r.resonators.size(); ++i) {
        const fit::fitted_resonator& res = r.resonators[i];
        char label[32], deviation[64];
        std::snprintf(label, sizeof label, "f%zu (MHz)", i + 1);
        std::snprintf(deviation, sizeof deviation, "%+.*f MHz, %+.2f %% of BW", d, res.offset_mhz,
                      res.offset_pct_bw);
        // Each rod is drawn at Fo, so the drawn column shows f.f0 for every resonator rather than
        // a per-resonator target.
        line(s, "  %-12s %12.*f  %12.*f  %-27s %s MHz", label, d, f.f0, d, res.f_mhz, deviation,
             interval_text(res.ci95_mhz, d + 1).c_str());
        // The screw's capacitance, and how far it moves the resonator.
        std::snprintf(label, sizeof label, "C%zu end (pF)", i + 1);
        std::snprintf(deviation, sizeof deviation, "%+.4f pF (%.3g MHz/pF)", x.extra_pf[i],
                      x.mhz_per_pf[i]);
        // The capacitance row leaves the drawn and fitted columns blank and puts the extra
        // capacitance and its tuning rate in the deviation column.
        line(s, "  %-12s %12s  %12s  %-27s %s pF", label, "", "", deviation,
             interval_text(x.extra_ci95_pf[i], 4).c_str());
    }
    for (std::size_t i = 0; i < x.mutual.size(); ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "Cm(%zu,%zu) pF/m", i + 1, i + 2);
        line(s, "  %-12s %12.4f  %12.4f  %-27s %s %%", label, x.mutual[i].target, x.mutual[i].value,
             percent_text(x.mutual[i].deviation_pct).c_str(),
             interval_text(x.mutual[i].ci95_pct, 2).c_str());
    }
    // Port 0 is the input tap on rod 1, port 1 the output tap on rod n; the deviation in mm is
    // fitted minus drawn.
    for (std::size_t port = 0; port < 2; ++port) {
        char label[32], deviation[64];
        std::snprintf(label, sizeof label, "tap %d (mm)", port == 0 ? 1 : f.n);
        std::snprintf(deviation, sizeof deviation, "%+.3f mm, %s",
                      x.tap[port].value - x.tap[port].target,
                      percent_text(x.tap[port].deviation_pct).c_str());
        line(s, "  %-12s %12.3f  %12.3f  %-27s %s mm", label, x.tap[port].target, x.tap[port].value,
             deviation, interval_text(x.tap_ci95_mm[port], 3).c_str());
    }
    line(s, "  %-12s %12.0f  %12.0f  %+.1f %%", "Qu", r.qu_design, r.qu,
         (r.qu / r.qu_design - 1.0) * 100.0);
    line(s, "  (taps from their rods' shorted ends; Cm: mutual capacitance per unit length of");
    line(s, "  neighbours, each rod's own capacitance to the housing held)");
    s += '\n';
}

// "resonator 3: 1.24 MHz low: 0.021 pF less at its open end - screw out":
// the structure's terms for each element.
std::string structure_advice_text(const fit::tuning_advice& a, const filter_spec& f,
                                  const structurefit::structure_fit_result& x) {
    // Each element's advice is phrased in the structure's terms; raise means the element reads
    // low, and every wording below follows from that one flag.
    const int d = mhz_decimals(f.bw);
    const bool raise = a.way == fit::turn::raise;
    char text[200];
    switch (a.what) {
        case fit::element::resonator: {
            // Low: too much capacitance at the open end.
            const double pf = std::fabs(x.extra_pf[std::size_t(a.index - 1)]);
            // a.index counts from 1, hence the minus one; the capacitance is given as a magnitude,
            // its direction carried by less or more.
            std::snprintf(text, sizeof text,
                          "resonator %d: %.*f MHz %s: %.3f pF %s at its open end - screw %s",
                          a.index, d, a.mhz, raise ? "low" : "high", pf, raise ? "less" : "more",
                          raise ? "out" : "in");
            break;
        }
        case fit::element::coupling:
            // More mutual capacitance than drawn: the rods too close.
            std::snprintf(text, sizeof text,
                          "rods %d and %d: mutual capacitance %.1f %% %s (coupling %s): %s the "
                          "gap between them",
                          a.index, a.index + 1, a.percent, raise ? "low" : "high",
                          raise ? "loose" : "tight", raise ? "close" : "open");
            break;
        case fit::element::qe_in:
        case fit::element::qe_out: {
            // A tap too high on its rod couples the port too tightly.
            const std::size_t port = a.what == fit::element::qe_in ? 0 : 1;
            // The tap's offset is printed as a magnitude, its direction carried by away from or
            // toward the shorted end.
            const double mm = std::fabs(x.tap[port].value - x.tap[port].target);
            std::snprintf(text, sizeof text,
                          "%s tap %.3f mm %s (%s coupling %s): move it %.3f mm %s its rod's "
                          "shorted end",
                          port == 0 ? "input" : "output", mm, raise ? "low" : "high",
                          port == 0 ? "input" : "output", raise ? "loose" : "tight", mm,
                          raise ? "away from" : "toward");
            break;
        }
    }
    // The text is cut at 199 characters by snprintf if an element's wording runs longer.
    return text;
}

// "resonator 3: 1.24 MHz low: raise its frequency", and the like.
std::string advice_text(const fit::tuning_advice& a, const filter_spec& f) {
    const int d = mhz_decimals(f.bw);
    const bool raise = a.way == fit::turn::raise;
    char text[200];
    switch (a.what) {
        case fit::element::resonator:
            std::snprintf(text, sizeof text, "resonator %d: %.*f MHz %s: %s its frequency", a.index,
                          d, a.mhz, raise ? "low" : "high", raise ? "raise" : "lower");
            break;
        case fit::element::coupling:
            // A coupling too tight is opened, one too loose closed.
            std::snprintf(text, sizeof text, "k(%d,%d) %.1f %% %s: %s the coupling", a.index,
                          a.index + 1, a.percent, raise ? "loose" : "tight",
                          raise ? "close" : "open");
            break;
        case fit::element::qe_in:
        case fit::element::qe_out: {
            // An external Q too high is a port coupled too loosely.
            const bool input = a.what == fit::element::qe_in;
            const char* port = input ? "input" : "output";
            std::snprintf(text, sizeof text, "%s %.1f %% %s (%s coupling %s): %s the %s coupling",
                          qe_name(f.n, input).c_str(), a.percent, raise ? "low" : "high", port,
                          raise ? "tight" : "loose", raise ? "open" : "close", port);
            break;
        }
    }
    return text;
}

// Three outcomes: nothing to turn and nothing unsure returns after one sentence; no sure advice
// prints only the tolerances; otherwise the sure advice is listed. The unsure items follow in
// either of the last two cases.
void fit_advice(std::string& s, const design_sheet& sheet, const fit_sheet& fitted) {
    const filter_spec& f = sheet.filter;
    const fit::tolerances& t = fitted.options.tolerance;
    const fit::fit_result& r = fitted.result;
    // said picks the structure's wording when the fit was of the realized structure, the element
    // wording otherwise.
    const auto said = [&](const fit::tuning_advice& a) {
        return fitted.structure ? structure_advice_text(a, f, *fitted.structure)
                                : advice_text(a, f);
    };
    if (r.advice.empty() && r.unsure.empty()) {
        line(s, "Every element is within tolerance (resonators %g %% of BW, couplings %g %%,",
             t.resonator_pct_bw, t.coupling_pct);
        line(s, "external Qs %g %%): nothing to turn.", t.qe_pct);
        return;
    }
    if (r.advice.empty()) {
        line(s, "Nothing to turn that the fit is sure of (tolerances: resonators %g %% of BW,",
             t.resonator_pct_bw);
        line(s, "couplings %g %%, external Qs %g %%).", t.coupling_pct, t.qe_pct);
    } else {
        line(s, "To turn (tolerances: resonators %g %% of BW, couplings %g %%, external Qs %g %%)",
             t.resonator_pct_bw, t.coupling_pct, t.qe_pct);
        for (const fit::tuning_advice& a : r.advice) line(s, "  %s", said(a).c_str());
    }
    if (!r.unsure.empty()) {
        line(s, "Out of tolerance, but by less than its 95 %% interval: the measurement does not");
        // A band given to the fit is set against the default band, named in MHz; otherwise the
        // width of the interval is explained instead.
        if (r.band_from == fit::band_origin::given)
            line(s, "tell these from nominal (the default band, %.*f to %.*f MHz, tells more);",
                 mhz_decimals(f.bw), r.default_low_hz * 1e-6, mhz_decimals(f.bw),
                 r.default_high_hz * 1e-6);
        else {
            line(s,
                 "tell these from nominal (the interval holds the noise and what the model does");
            line(s, "not follow of the filter);");
        }
        line(s, "not to turn yet:");
        for (const fit::tuning_advice& a : r.unsure) line(s, "  %s", said(a).c_str());
    }
}

}  // namespace

// Three wordings: narrow-band, quarter-wave lines, or combline lines of theta0 degrees printed
// with %g, e.g. 45 gives "combline lines of 45 degrees at Fo".
std::string resonators_text(const fit::resonator_lines& model) {
    if (model.narrow_band())
        return "narrow-band coupled resonators (couplings and external Qs as at Fo)";
    const std::string follow =
        "coupled resonators whose couplings and external Qs follow frequency as ";
    if (model.quarter_wave()) return follow + "quarter-wave lines";
    char text[64];
    std::snprintf(text, sizeof text, "combline lines of %g degrees at Fo", model.theta0_deg);
    return follow + text;
}

// Writes nothing when the fit found no alternative pair; when either alternative line is negative,
// the pair above is kept because the other has no line below 0.
void alike_lines_text(std::string& s, const std::optional<fit::port_lines>& alike) {
    if (!alike) return;
    line(s, "  Lines of %.1f and %.1f mm, half a wave away, fit nearly as well: the", alike->in_mm,
         alike->out_mm);
    line(s, "  measurement cannot tell the pairs apart; the pair above %s",
         alike->in_mm < 0.0 || alike->out_mm < 0.0 ? "has no line below 0" : "fits better");
}

// The head comes first, then one of the two tables depending on whether the structure or the
// coupled-resonator model was fitted, then the advice.
std::string fit_text(const design_sheet& sheet, const fit_sheet& fitted) {
    std::string s;
    fit_head(s, sheet, fitted);
    if (fitted.structure)
        structure_table(s, sheet, fitted);
    else
        fit_table(s, sheet, fitted);
    fit_advice(s, sheet, fitted);
    return s;
}

std::string design_text(const design_sheet& sheet) {
    std::string s;
    head(s, sheet);
    prototype(s, sheet);
    // A design of both kinds shows both sections; bandpass or bandstop alone shows only its own.
    if (shows_bandpass(sheet.filter.design)) bandpass(s, sheet);
    if (shows_bandstop(sheet.filter.design)) bandstop(s, sheet);
    realization_text(s, sheet);
    // head always writes lines, so s is never empty when its final newline is dropped here.
    s.pop_back();  // no empty line at the end
    return s;
}

}  // namespace brantover::design_tool
