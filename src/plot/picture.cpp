// The panels and curves of a picture, and the rows going into its curves.
#include <algorithm>
#include <cmath>

#include "plot/plot_script.hpp"

namespace brantover::plot {

namespace {

const char* const bandpass_colour = "#1f5fa8";
const char* const bandstop_colour = "#c0392b";

}  // namespace

picture single_picture(long number, const report_summary& report) {
    picture p;
    const report_header& h = report.header;
    p.reports.push_back(
        {number, h, report.rows, rows_per_group(report.rows, curve_pixels), "gray40"});
    std::string qu = h.qu.text;
    if (h.qu.shown == shown_as::number && qu.ends_with('.')) qu.pop_back();
    p.title = h.response + " " + h.design + " filter\n" + "Fo = " + h.f0.text +
              " MHz,  BW = " + h.bw.text + " MHz,  " + h.poles.text +
              (h.poles.text == "1" ? " pole" : " poles") + ",  unloaded Q = " + qu;

    const auto one = [](std::size_t column, const char* name, const char* legend, bool bandstop) {
        return picture_curve{0, column, name, legend, bandstop ? bandstop_colour : bandpass_colour,
                             1, {}};
    };
    if (h.table == report_design::both) {
        const auto pair = [&](const char* title, const char* ylabel, const char* bp_name,
                              std::size_t bp, const char* bs_name, std::size_t bs) {
            return picture_panel{
                title,
                ylabel,
                false,
                {one(bp, bp_name, "Bandpass", false), one(bs, bs_name, "Bandstop", true)}};
        };
        p.panels = {
            pair("Loss", "Loss (dB)", "bandpass loss", col::bp_loss, "bandstop loss", col::bs_loss),
            pair("Time Delay", "Time delay (ns)", "bandpass time delay", col::bp_delay,
                 "bandstop time delay", col::bs_delay),
            pair("Phase", "Phase (degrees)", "bandpass phase", col::bp_phase, "bandstop phase",
                 col::bs_phase),
        };
    } else {
        const bool bs = h.table == report_design::bandstop;
        p.panels = {
            {"Loss", "Loss (dB)", false, {one(col::loss, "loss", "", bs)}},
            h.match == match_column::vswr
                ? picture_panel{"VSWR", "VSWR", true, {one(col::match, "VSWR", "", bs)}}
                : picture_panel{"Return Loss",
                                "Return loss (dB)",
                                false,
                                {one(col::match, "return loss", "", bs)}},
            {"Time Delay", "Time delay (ns)", false, {one(col::delay, "time delay", "", bs)}},
            {"Phase", "Phase (degrees)", false, {one(col::phase, "phase", "", bs)}},
        };
    }
    for (picture_panel& panel : p.panels)
        for (picture_curve& c : panel.curves) c.points.group_rows = p.reports[0].group_rows;
    return p;
}

void add_row(picture& p, std::size_t k, const std::vector<report_value>& row) {
    const report_value& f = row[col::frequency];
    const bool known = drawable(f);
    if (known) {
        p.fmin = p.any_frequency ? std::min(p.fmin, f.value) : f.value;
        p.fmax = p.any_frequency ? std::max(p.fmax, f.value) : f.value;
        p.any_frequency = true;
    } else {
        ++p.reports[k].rows_without_frequency;
    }
    for (picture_panel& panel : p.panels)
        for (picture_curve& c : panel.curves)
            if (c.report == k)
                add_point(c.points, f.value, row[c.column].value, known && drawable(row[c.column]));
}

void finish_picture(picture& p) {
    for (picture_panel& panel : p.panels)
        for (picture_curve& c : panel.curves) finish_curve(c.points);
}

long points_left_out(const picture& p) {
    long n = 0;
    for (const picture_panel& panel : p.panels)
        for (const picture_curve& c : panel.curves) n += c.points.left_out;
    return n;
}

}  // namespace brantover::plot
