/*
 * Writes one analysis pass's report as layouts and rows, each rendered once and handed first to
 * the console and then, when a storage file is attached, to that file. The calls go report_head,
 * then report_row once per frequency, then report_end; a false return means the report stops
 * there. Titles, headings and row columns are chosen from dd.iselect and dd.ivswr, which must stay
 * the same across head and rows so that the headings fit the rows. report_end completes the file
 * before the console is shown the storage line.
 */
#include "report/report.hpp"

#include "report/report_columns.hpp"
#include "report/report_row.hpp"
#include "report/report_texts.hpp"

namespace brantover {

namespace {

// The fixed texts that readers of stored reports find the report's parts by.
namespace rt = report_text;

// The rendered lines to the console, then the same characters to the storage
// file. False once either refuses them: the report is not continued.
bool hand_on(report_out& out, std::string_view lines) {
    write_rendered(*out.con, lines);
    // A console failure stops here, so the file never gets lines the console did not.
    if (out.con->failed) return false;
    return out.file == nullptr || storage_write(*out.file, lines);
}

// The layout's lines, rendered once for the console and the file.
std::string_view rendered(report_out& out, layout items) {
    // Clearing keeps the buffer's capacity. The returned view points into out.lines and holds only
    // until the next call.
    out.lines.clear();
    render_layout(out.lines, std::span<const item>(items.begin(), items.size()), false);
    return out.lines;
}

// One layout to the console, then the same characters to the storage file.
bool emit(report_out& out, layout items) { return hand_on(out, rendered(out, items)); }

// Columns is a column table known at build time, and the array's size is taken from it, so a wrong
// count of values fails to compile. A row goes through a row_room stack buffer rather than
// out.lines.
template <const auto& Columns>
bool emit_row(report_out& out, const std::array<float, Columns.size()>& values) {
    char line[row_room];
    return hand_on(out, render_row<Columns>(line, values));
}

}  // namespace

text20 response_name(std::int32_t iop) {
    // iop 2 gives Butterworth, 3 Bessel and 4 Linear Phase; 1 and any other value give
    // Tchebyscheff.
    switch (iop) {
        case 2: return make_text20(" Butterworth");
        case 3: return make_text20("      Bessel");
        case 4: return make_text20("Linear Phase");
        default: return make_text20("Tchebyscheff");
    }
}

bool report_head(report_out& out, design_data& dd, const date_time& now) {
    const text20 name = response_name(dd.iop);
    // Any iop above 2 prints a ripple of 0. The 0 is written back into dd, so later readers of
    // dd.ripple see it too.
    if (dd.iop > 2) dd.ripple = 0.0f;

    // clang-format off
    bool ok = emit(out, {nl,
        x(rt::rule_indent), rep(rt::rule_length, '-'), nl,
        x(8), text(rt::program), x(20), text("Date:"), i(2, now.imon), text("/"),
              i(2, now.iday), text("/"), i(4, now.iyr), text(" at "), i(2, now.ihr), text(":"),
              i(2, now.imin), text(":"), i(2, now.isec), text("Hours"), nl,
        x(16), text("RF/Microwave Computer-Aided Engineering Design Data for"), nl,
        x(15), text(rt::exhibiting), a(rt::response_width, name), text(" Response."), nl,
        nl,
        x(15), text("ANALYSIS of the Theoretical Electrical Circuit for your"), nl,
        x(15), text("Filter results in the following frequency response:"), nl,
        nl,
        x(16), text(rt::flow.label), f(rt::flow.w, rt::flow.d, dd.flow), text(" MHz"),
              x(10), text(rt::design.label), a(rt::design.w, dd.bporbs), nl,
        x(16), text(rt::f0.label), f(rt::f0.w, rt::f0.d, dd.f0), text(" MHz"),
              x(10), text(rt::poles.label), i(rt::poles.w, dd.n), nl,
        x(16), text(rt::fhigh.label), f(rt::fhigh.w, rt::fhigh.d, dd.fhigh), text(" MHz"),
              x(10), text(rt::ripple.label), f(rt::ripple.w, rt::ripple.d, dd.ripple), text(" dB"), nl,
        x(16), text(rt::bw.label), f(rt::bw.w, rt::bw.d, dd.bw), text(" MHz"),
              x(10), text(rt::qu.label), f(rt::qu.w, rt::qu.d, dd.qu)});
    // clang-format on
    if (!ok) return false;

    // clang-format off
    if (dd.iselect == 2) {
        // iselect 2 takes the bandstop title, 3 takes none because its headings name both
        // responses, and any other value takes the bandpass title.
        ok = emit(out, {nl,
            x(15), a(rt::response_width, name), text(rt::bandstop_title), nl,
            x(14), rep(39, '-')});
    } else if (dd.iselect != 3) {
        ok = emit(out, {nl,
            x(15), a(rt::response_width, name), text(rt::bandpass_title), nl,
            x(14), rep(39, '-')});
    }
    if (!ok) return false;

    // iselect 3 returns here, so its headings have no VSWR or return-loss column whatever ivswr
    // holds, matching the both_filters_row of report_row.
    if (dd.iselect == 3) {
        return emit(out, {nl,
            x(31), text(rt::bandpass_response), x(10), text(rt::bandstop_response), nl,
            x(26), rep(26, '-'), x(2), rep(25, '-'), nl,
            x(6), text("Frequency"), text(" Wavelength"), text("  Loss   Time Delay  Phase"), text("   Loss   Time Delay  Phase"), nl,
            x(7), text(" (MHz)  "), text("  (Inches)"), x(3), text("(dB)     (nsec)    (deg)"), x(3), text("(dB)     (nsec)    (deg)"), nl,
            x(rt::rule_indent), rep(rt::rule_length, '-')});
    }
    // ivswr 2 selects return-loss headings and any other value selects VSWR, the same test
    // report_row makes.
    if (dd.ivswr == 2) {
        return emit(out, {
            x(59), text("Return"), nl,
            x(10), text(rt::return_loss_columns), nl,
            x(12), text("(MHz)    (Inches)    (dB)    (nsec)    (deg)    (dB)"), nl,
            x(rt::rule_indent), rep(rt::rule_length, '-')});
    }
    return emit(out, {
        x(10), text(rt::vswr_columns), nl,
        x(12), text("(MHz)    (Inches)    (dB)    (nsec)    (deg)"), nl,
        x(rt::rule_indent), rep(rt::rule_length, '-')});
    // clang-format on
}

bool report_row(report_out& out, const design_data& dd, const response_row& r) {
    if (dd.iselect == 3)
        return emit_row<both_filters_row>(
            out, {r.fi, r.lambda, r.bpfl, r.tdbpf, r.phibpf, r.bsfl, r.tdbsf, r.phibsf});
    // The sixth column is VSWR unless ivswr is 2, in which case it is return loss.
    const bool vswr = dd.ivswr != 2;
    if (dd.iselect == 2)
        return emit_row<one_filter_row>(
            out, {r.fi, r.lambda, r.bsfl, r.tdbsf, r.phibsf, vswr ? r.bsfswr : r.bsrl, r.fnorm});
    return emit_row<one_filter_row>(
        out, {r.fi, r.lambda, r.bpfl, r.tdbpf, r.phibpf, vswr ? r.bpfswr : r.bprl, r.fnorm});
}

bool report_end(report_out& out, const design_data& dd) {
    if (!emit(out, {x(rt::rule_indent), rep(rt::rule_length, '-')})) return false;
    // istore 1 means the pass stores its report, and out.file is then used without a null test.
    if (dd.istore != 1) return true;
    // Said stored means stored: the storage line reaches the console only
    // once the whole report, that line included, is complete in the file.
    const std::string_view stored = rendered(out, {x(6), text(rt::stored_in), a(20, dd.fn)});
    // storage_complete writes this line, flushes, and names or moves a new or in-place file; on
    // false the console never shows the line.
    if (!storage_complete(*out.file, stored)) return false;
    write_rendered(*out.con, stored);
    return !out.con->failed;
}

}  // namespace brantover
