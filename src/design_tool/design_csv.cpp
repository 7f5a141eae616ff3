// The design data as CSV for scripts: one value a row, no text from the
// report, so nothing in a report can break a row.
#include <charconv>
#include <cmath>

#include "design_tool/design_sheet.hpp"

namespace brantover::design {

namespace {

// Shortest text that reads back as the same double. Every value is finite:
// the options' ranges see to it, and losses are floored.
std::string number(double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

void row(std::string& s, const char* quantity, int i, int j, double value, const char* unit) {
    s += quantity;
    s += ',';
    if (i >= 0) s += std::to_string(i);
    s += ',';
    if (j >= 0) s += std::to_string(j);
    s += ',' + number(value) + ',' + unit + '\n';
}

}  // namespace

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
    return s;
}

}  // namespace brantover::design
