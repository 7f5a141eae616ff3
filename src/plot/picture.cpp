// The panels and curves of a picture, the rows of reports going into them,
// and a picture made whole after its last row.
#include <algorithm>
#include <cmath>

#include "plot/curve_feed.hpp"
#include "plot/panel_range.hpp"
#include "plot/plot_script.hpp"
#include "plot/report_caps.hpp"

namespace brantover::plot {

namespace {

// The first two colours of the curves.
const char* const bandpass_colour = curve_colour(0);
const char* const bandstop_colour = curve_colour(1);

// The passband detail reaches this far beyond the band edges, in bandwidths.
constexpr double detail_margin = 0.1;

// The same group_rows goes to the line and to both mark lists, so all three are thinned alike. The
// phase flag is set only for the col::phase and col::bs_phase columns.
picture_curve report_curve(std::size_t column, const char* name, const char* legend,
                           const char* colour, long group_rows) {
    picture_curve c;
    c.column = column;
    c.name = name;
    c.legend = legend;
    c.colour = colour;
    c.phase = column == col::phase || column == col::bs_phase;
    c.points.group_rows = c.at_or_above.group_rows = c.at_or_below.group_rows = group_rows;
    return c;
}

// The panel of the passband: the loss of the report's (bandpass) filter.
picture_panel passband_panel(std::size_t column, const char* legend, const char* colour) {
    // The detail panel takes group_rows 1 because prepare_picture thins it afterwards. Its curve
    // repeats a column the loss panel already draws, so counted is false to keep points_left_out
    // from counting each left-out row twice.
    picture_panel panel{"Passband Detail", "Loss (dB)", false, panel_role::passband, {}};
    panel.detail = true;
    picture_curve c = report_curve(column, "passband loss", legend, colour, 1);
    c.counted = false;
    c.windowed = true;
    panel.curves.push_back(c);
    return panel;
}

}  // namespace

// Builds the one-report picture with its report drawn in gray40, thinned to rows_per_group(rows,
// curve_pixels) rows per group. A trailing dot of an unloaded Q shown as a number is dropped, so
// "450." is titled "450".
picture single_picture(long number, const report_summary& report) {
    picture p;
    const report_header& h = report.header;
    const long group_rows = rows_per_group(report.rows, curve_pixels);
    p.reports.push_back({number, h, report.rows, group_rows, "gray40"});
    std::string qu = h.qu.text;
    if (h.qu.shown == shown_as::number && qu.ends_with('.')) qu.pop_back();
    p.title = h.response + " " + h.design + " filter\n" + "Fo = " + h.f0.text +
              " MHz,  BW = " + h.bw.text + " MHz,  " + h.poles.text +
              (h.poles.text == "1" ? " pole" : " poles") + ",  unloaded Q = " + qu;

    // Picks the second colour for a bandstop curve and the first for a bandpass one.
    const auto one = [&](std::size_t column, const char* name, const char* legend, bool bandstop) {
        return report_curve(column, name, legend, bandstop ? bandstop_colour : bandpass_colour,
                            group_rows);
    };
    // A report of both designs gets four panels, each holding a bandpass and a bandstop curve, and
    // has no VSWR or return-loss panel; its detail panel follows the bandpass loss.
    if (h.table == report_design::both) {
        const auto pair = [&](const char* title, const char* ylabel, panel_role role,
                              const char* bp_name, std::size_t bp, const char* bs_name,
                              std::size_t bs) {
            return picture_panel{
                title,
                ylabel,
                false,
                role,
                {one(bp, bp_name, "Bandpass", false), one(bs, bs_name, "Bandstop", true)}};
        };
        p.panels = {
            pair("Loss", "Loss (dB)", panel_role::loss, "bandpass loss", col::bp_loss,
                 "bandstop loss", col::bs_loss),
            passband_panel(col::bp_loss, "Bandpass", bandpass_colour),
            pair("Time Delay", "Time delay (ns)", panel_role::delay, "bandpass time delay",
                 col::bp_delay, "bandstop time delay", col::bs_delay),
            pair("Phase", "Phase (degrees)", panel_role::phase, "bandpass phase", col::bp_phase,
                 "bandstop phase", col::bs_phase),
        };
        // Index 1 is the panel passband_panel made just above.
        p.panels[1].title = "Bandpass Passband Detail";
    } else {
        // A single design gets five panels. The third panel has a log scale for VSWR and a linear
        // one for return loss, following the report's match column.
        const bool bs = h.table == report_design::bandstop;
        p.panels = {
            {"Loss", "Loss (dB)", false, panel_role::loss, {one(col::loss, "loss", "", bs)}},
            passband_panel(col::loss, "", bs ? bandstop_colour : bandpass_colour),
            h.match == match_column::vswr ? picture_panel{"VSWR",
                                                          "VSWR",
                                                          true,
                                                          panel_role::vswr,
                                                          {one(col::match, "VSWR", "", bs)}}
                                          : picture_panel{"Return Loss",
                                                          "Return loss (dB)",
                                                          false,
                                                          panel_role::return_loss,
                                                          {one(col::match, "return loss", "", bs)}},
            {"Time Delay",
             "Time delay (ns)",
             false,
             panel_role::delay,
             {one(col::delay, "time delay", "", bs)}},
            {"Phase",
             "Phase (degrees)",
             false,
             panel_role::phase,
             {one(col::phase, "phase", "", bs)}},
        };
    }
    return p;
}

// Sets normalized before checking anything, so it stays true even when this returns false. Any
// report with an undrawable or non-positive Fo, or any file whose f0 is not above 0 (NaN
// included), gives false. Otherwise each x_scale becomes Fo, so a row at 1050 MHz with Fo 1000 MHz
// is drawn at 1.05.
bool normalize(picture& p) {
    p.normalized = true;
    for (picture_report& r : p.reports) {
        if (!drawable(r.header.f0) || !(r.header.f0.value > 0.0)) return false;
        r.x_scale = r.header.f0.value;
    }
    for (picture_file& f : p.files) {
        if (!(f.f0 > 0.0)) return false;
        f.x_scale = f.f0;
    }
    return true;
}

// Only detail panels are set here, and only from the first report, using its x_scale as it stands;
// normalize must therefore run first when it applies. For a bandpass report with Flow 950, Fhigh
// 1050 and BW 100, the window is 940 to 1060.
void prepare_picture(picture& p) {
    for (picture_panel& panel : p.panels) {
        if (!panel.detail || p.reports.empty()) continue;
        const picture_report& r = p.reports[0];
        const double scale = r.x_scale;
        const double flow = r.header.flow.value / scale, fhigh = r.header.fhigh.value / scale;
        const double f0 = r.header.f0.value / scale, bw = r.header.bw.value / scale;
        const bool bandstop = r.header.table == report_design::bandstop;
        // A bandstop report leaves x_from and x_to alone and marks the band Fo±BW as lying
        // outside.
        if (bandstop) {
            // The passbands either side of the stop band, from a bandwidth
            // away from Fo on: the whole sweep, on the scale of the loss there.
            panel.band_from = f0 - bw;
            panel.band_to = f0 + bw;
            panel.band_outside = true;
            panel.band_words = "more than BW from Fo";
        } else {
            panel.x_from = flow - detail_margin * bw;
            panel.x_to = fhigh + detail_margin * bw;
            panel.band_from = flow;
            panel.band_to = fhigh;
            panel.band_words = "from Flow to Fhigh";
        }
        // For a bandstop report, the report's curves go back to the row grouping the loss panel
        // uses, and only file curves stay windowed. For a bandpass report, every curve is binned
        // by frequency across the window.
        for (picture_curve& c : panel.curves) {
            if (bandstop) {
                // Over the whole sweep, as the loss panel.
                c.windowed = c.source == curve_source::file;
                if (c.source == curve_source::report) c.points.group_rows = r.group_rows;
            } else {
                c.windowed = true;
                bin_by_frequency(c.points, panel.x_from, panel.x_to, curve_pixels);
            }
        }
    }
}

// k indexes p.reports, and x is measured in that report's scale. The first known frequency sets
// both fmin and fmax. A row without one still feeds each of the report's curves a left-out point
// at NaN, so those counts stay per row.
void add_row(picture& p, std::size_t k, const std::vector<report_value>& row) {
    picture_report& r = p.reports[k];
    const report_value& f = row[col::frequency];
    const bool known = drawable(f);
    const double x = known ? f.value / r.x_scale : std::nan("");
    if (known) {
        p.fmin = p.any_frequency ? std::min(p.fmin, x) : x;
        p.fmax = p.any_frequency ? std::max(p.fmax, x) : x;
        p.any_frequency = true;
    } else {
        ++r.rows_without_frequency;
    }
    for (picture_panel& panel : p.panels)
        for (picture_curve& c : panel.curves) {
            if (c.source != curve_source::report || c.index != k) continue;
            const report_value& v = row[c.column];
            if (!known || !drawable(v)) {
                feed(c, x, v.value, point_kind::left_out);
                continue;
            }
            // A value at the report's limit becomes a mark, and the line gets a gap there, so no
            // segment passes through it. Only uncapped values reach track_band on the detail
            // panel.
            const cap at = cap_of(r.header, c.column, v);
            if (at != cap::none) {
                add_point(at == cap::at_or_above ? c.at_or_above : c.at_or_below, x, v.value,
                          point_kind::drawn);
                feed(c, x, v.value, point_kind::gap);
                continue;
            }
            if (panel.detail) track_band(panel, c, x, v.value);
            feed(c, x, v.value, point_kind::drawn);
        }
}

// scale_panels clips and moves the finished point lists, so it must come last, after every curve
// is finished and refer_file_phases has run.
void finish_picture(picture& p) {
    for (picture_panel& panel : p.panels)
        for (picture_curve& c : panel.curves) {
            finish_curve(c.points);
            finish_curve(c.at_or_above);
            finish_curve(c.at_or_below);
        }
    refer_file_phases(p);
    scale_panels(p);
}

// Counts only the line's left-out points, and only for curves marked counted.
long points_left_out(const picture& p) {
    long n = 0;
    for (const picture_panel& panel : p.panels)
        for (const picture_curve& c : panel.curves)
            if (c.counted) n += c.points.left_out;
    return n;
}

}  // namespace brantover::plot
