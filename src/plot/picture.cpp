// The panels and curves of a picture, and the rows going into its curves.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "plot/plot_script.hpp"
#include "plot/report_caps.hpp"
#include "shared/report_limits.hpp"

namespace brantover::plot {

namespace {

// The first two colours of the curves.
const char* const bandpass_colour = curve_colour(0);
const char* const bandstop_colour = curve_colour(1);

// The passband detail reaches this far beyond the band edges, in bandwidths.
constexpr double detail_margin = 0.1;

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
    picture_panel panel{"Passband Detail", "Loss (dB)", false, panel_role::passband, {}};
    panel.detail = true;
    picture_curve c = report_curve(column, "passband loss", legend, colour, 1);
    c.counted = false;
    c.windowed = true;
    panel.curves.push_back(c);
    return panel;
}

// Feeds one row's value to a curve: a phase broken at its large steps, a
// windowed curve only over its window and the point just beyond each end.
void feed(picture_curve& c, double x, double value, point_kind kind) {
    if (c.windowed) {
        const double from = c.points.bin_origin;
        const double to = from + c.points.bin_width * double(curve_pixels);
        if (c.past_end) return;
        if (x < from) {
            // Only the last point before the window is drawn, to its edge.
            c.holding = kind == point_kind::drawn;
            c.held = {x, value};
            return;
        }
        if (x > to) {
            c.past_end = true;
            if (kind != point_kind::drawn) return;
        }
        if (c.holding) {
            c.holding = false;
            add_point(c.points, c.held.frequency, c.held.value, point_kind::drawn);
            c.last_value = c.held.value;
        }
    }
    if (c.phase && kind == point_kind::drawn) {
        if (!std::isnan(c.last_value) && phase_jumps(c.last_value, value)) break_line(c.points);
        c.last_value = value;
    } else if (kind != point_kind::drawn) {
        c.last_value = NAN;
    }
    add_point(c.points, x, value, kind);
}

// The extremes of a detail panel's values, where its y range is taken from.
void track_band(const picture_panel& panel, picture_curve& c, double x, double value) {
    const bool inside = x >= panel.band_from && x <= panel.band_to;
    if (inside == panel.band_outside) return;
    c.band_low = std::min(c.band_low, value);
    c.band_high = std::max(c.band_high, value);
}

double trace_value(const trace_row& r, std::size_t quantity) {
    switch (trace_quantity(quantity)) {
        case trace_quantity::loss: return r.loss;
        case trace_quantity::vswr: return r.vswr;
        case trace_quantity::return_loss: return r.return_loss;
        case trace_quantity::delay: return r.delay;
        case trace_quantity::phase: return r.phase;
    }
    return NAN;
}

// A curve read along increasing x: its value at x, between its neighbouring
// points (NaN outside the curve and across its breaks), and the number of
// breaks before x.
struct curve_reader {
    const std::vector<curve_point>& points;
    std::size_t at = 0;  // the last point at or before x
    long breaks = 0;

    double value(double x) {
        // On to the last point at or before x, counting the breaks passed.
        std::size_t next = at + 1;
        long gap = 0;
        for (;;) {
            next = at + 1;
            gap = 0;
            while (next < points.size() && std::isnan(points[next].value)) ++next, ++gap;
            if (next >= points.size() || points[next].frequency > x) break;
            at = next;
            breaks += gap;
        }
        if (at >= points.size() || std::isnan(points[at].value) || x < points[at].frequency)
            return NAN;
        const curve_point& a = points[at];
        if (x == a.frequency) return a.value;
        if (next >= points.size() || gap > 0) return NAN;
        const curve_point& b = points[next];
        return a.value + (x - a.frequency) / (b.frequency - a.frequency) * (b.value - a.value);
    }
};

// A phase is known only up to whole turns, and where a file's phase breaks
// (through a notch, or a step too coarse) the turns cannot be followed from
// its points. So each unbroken piece takes the whole turns that bring it
// nearest the report's phase, as the report counts them; and where the
// report's phase breaks (the bandstop's jump at Fo), a piece of the file is
// split there and broken likewise.
void turn_like(std::vector<curve_point>& phase, const std::vector<curve_point>& report) {
    struct piece {
        std::size_t begin, end;
        double difference = 0.0;
        long compared = 0;
    };
    std::vector<piece> pieces;
    curve_reader r{report};
    long segment = -1;
    for (std::size_t k = 0; k < phase.size(); ++k) {
        if (std::isnan(phase[k].value)) {
            segment = -1;
            continue;
        }
        const double v = r.value(phase[k].frequency);
        if (segment != r.breaks) pieces.push_back({k, k});
        segment = r.breaks;
        piece& p = pieces.back();
        p.end = k + 1;
        if (std::isnan(v)) continue;
        p.difference += v - phase[k].value;
        ++p.compared;
    }
    std::vector<curve_point> turned;
    turned.reserve(phase.size() + pieces.size());
    std::size_t next = 0;
    double last_turns = 0.0;
    for (const piece& p : pieces) {
        for (; next < p.begin; ++next) turned.push_back(phase[next]);
        const double turns =
            p.compared > 0 ? 360.0 * std::round(p.difference / double(p.compared) / 360.0) : 0.0;
        // Pieces joined in the file but turned apart are broken apart.
        if (!turned.empty() && !std::isnan(turned.back().value) && turns != last_turns)
            turned.push_back({NAN, NAN});
        last_turns = turns;
        for (; next < p.end; ++next)
            turned.push_back({phase[next].frequency, phase[next].value + turns});
    }
    for (; next < phase.size(); ++next) turned.push_back(phase[next]);
    phase = std::move(turned);
}

std::string file_label(const std::string& name) {
    const std::string leaf = std::filesystem::path(name).filename().string();
    return leaf.empty() ? name : leaf;
}

}  // namespace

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

    const auto one = [&](std::size_t column, const char* name, const char* legend, bool bandstop) {
        return report_curve(column, name, legend, bandstop ? bandstop_colour : bandpass_colour,
                            group_rows);
    };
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
        p.panels[1].title = "Bandpass Passband Detail";
    } else {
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

picture files_picture(const std::vector<std::string>& names) {
    picture p;
    if (names.size() == 1) {
        p.title = "S-parameters of " + file_label(names[0]);
    } else {
        p.title = "S-parameters of " + std::to_string(names.size()) + " Touchstone files";
    }
    p.panels = {
        {"Loss", "Loss (dB)", false, panel_role::loss, {}},
        {"VSWR", "VSWR", true, panel_role::vswr, {}},
        {"Time Delay", "Time delay (ns)", false, panel_role::delay, {}},
        {"Phase", "Phase (degrees)", false, panel_role::phase, {}},
    };
    return p;
}

void add_files(picture& p, const std::vector<std::string>& names,
               const std::vector<tools::touchstone_summary>& summaries, double f0) {
    // The report's curves get a name in the key beside the files'.
    if (!names.empty() && !p.comparison && !p.reports.empty())
        for (picture_panel& panel : p.panels)
            for (picture_curve& c : panel.curves)
                if (c.legend.empty()) c.legend = "report " + std::to_string(p.reports[0].number);
    std::vector<std::string> labels;
    for (const std::string& name : names) labels.push_back(file_label(name));
    // Files of the same name from different folders go by the names given.
    for (std::size_t k = 0; k < names.size(); ++k)
        for (std::size_t j = 0; j < names.size(); ++j)
            if (j != k && file_label(names[j]) == file_label(names[k])) labels[k] = names[k];

    for (std::size_t k = 0; k < names.size(); ++k) {
        picture_file f;
        f.name = names[k];
        f.label = labels[k];
        // After the colours of the reports (a one-report picture takes the
        // bandpass and the bandstop colour).
        const std::size_t first = p.comparison ? p.reports.size() : p.reports.empty() ? 0 : 2;
        f.colour = curve_colour(first + k);
        f.summary = summaries[k];
        // The report of a filter whose Fo the file's frequencies hold.
        for (std::size_t r = p.reports.size(); r-- > 0;) {
            const report_value& fo = p.reports[r].header.f0;
            if (drawable(fo) && fo.value * 1e6 >= f.summary.first_frequency &&
                fo.value * 1e6 <= f.summary.last_frequency)
                f.report = r;
        }
        const bool report_f0 = !p.reports.empty() && drawable(p.reports[f.report].header.f0) &&
                               p.reports[f.report].header.f0.value > 0.0;
        f.f0 = f0 > 0.0 ? f0 : report_f0 ? p.reports[f.report].header.f0.value : 0.0;
        const bool two_port = f.summary.layout.ports == 2;
        p.files.push_back(f);
        const auto curve = [&](trace_quantity q, const char* what) {
            picture_curve c;
            c.source = curve_source::file;
            c.index = k;
            c.column = std::size_t(q);
            c.name = labels[k] + " " + what;
            c.legend = labels[k];
            c.colour = f.colour;
            c.dashtype = 1 + int((first + k) / curve_colours);
            c.phase = q == trace_quantity::phase;
            c.windowed = true;
            return c;
        };
        for (picture_panel& panel : p.panels) {
            switch (panel.role) {
                case panel_role::loss:
                    if (two_port) panel.curves.push_back(curve(trace_quantity::loss, "loss"));
                    break;
                case panel_role::passband:
                    if (two_port) {
                        panel.curves.push_back(curve(trace_quantity::loss, "passband loss"));
                        panel.curves.back().counted = false;
                    }
                    break;
                case panel_role::vswr:
                    panel.curves.push_back(curve(trace_quantity::vswr, "VSWR"));
                    break;
                case panel_role::return_loss:
                    panel.curves.push_back(curve(trace_quantity::return_loss, "return loss"));
                    break;
                case panel_role::delay:
                    if (two_port)
                        panel.curves.push_back(curve(trace_quantity::delay, "time delay"));
                    break;
                case panel_role::phase:
                    if (two_port) panel.curves.push_back(curve(trace_quantity::phase, "phase"));
                    break;
            }
        }
    }
}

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

void prepare_picture(picture& p) {
    for (picture_panel& panel : p.panels) {
        if (!panel.detail || p.reports.empty()) continue;
        const picture_report& r = p.reports[0];
        const double scale = r.x_scale;
        const double flow = r.header.flow.value / scale, fhigh = r.header.fhigh.value / scale;
        const double f0 = r.header.f0.value / scale, bw = r.header.bw.value / scale;
        const bool bandstop = r.header.table == report_design::bandstop;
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

void add_row(picture& p, std::size_t k, const std::vector<report_value>& row) {
    picture_report& r = p.reports[k];
    const report_value& f = row[col::frequency];
    const bool known = drawable(f);
    const double x = known ? f.value / r.x_scale : NAN;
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

void begin_files(picture& p) {
    if (!p.any_frequency)
        for (const picture_file& f : p.files) {
            const double from = f.summary.first_frequency / 1e6 / f.x_scale;
            const double to = f.summary.last_frequency / 1e6 / f.x_scale;
            p.fmin = p.any_frequency ? std::min(p.fmin, from) : from;
            p.fmax = p.any_frequency ? std::max(p.fmax, to) : to;
            p.any_frequency = true;
        }
    for (picture_panel& panel : p.panels)
        for (picture_curve& c : panel.curves) {
            if (c.source != curve_source::file || (panel.detail && c.points.bin_width > 0.0))
                continue;
            bin_by_frequency(c.points, p.fmin, p.fmax, curve_pixels);
            c.at_or_above.bin_width = c.points.bin_width;
            c.at_or_above.bin_origin = c.points.bin_origin;
            if (c.points.bin_width <= 0.0) {
                // A single frequency: every point of the file there.
                c.points.bin_width = 1.0;
                c.points.bin_origin = p.fmin - 0.5;
                c.windowed = false;
            }
        }
}

void add_trace_row(picture& p, std::size_t k, const trace_row& row) {
    picture_file& f = p.files[k];
    // The phase and the loss at Fo, between the points on either side.
    if (f.f0 > 0.0 && !f.at_f0 && !std::isnan(row.phase)) {
        if (row.frequency == f.f0) {
            f.at_f0 = true;
            f.phase_at_f0 = row.phase;
            f.loss_at_f0 = row.loss;
        } else if (row.frequency > f.f0 && f.before_f0) {
            const double t = (f.f0 - f.last.frequency) / (row.frequency - f.last.frequency);
            f.at_f0 = true;
            f.phase_at_f0 = f.last.phase + t * (row.phase - f.last.phase);
            f.loss_at_f0 = f.last.loss + t * (row.loss - f.last.loss);
        } else if (row.frequency < f.f0) {
            f.before_f0 = true;
            f.last = row;
        }
    }
    const double x = row.frequency / f.x_scale;
    if (x >= p.fmin && x <= p.fmax) ++f.drawn_points;
    for (picture_panel& panel : p.panels)
        for (picture_curve& c : panel.curves) {
            if (c.source != curve_source::file || c.index != k) continue;
            const double v = trace_value(row, c.column);
            if (c.column == std::size_t(trace_quantity::vswr) &&
                !(v < double(report_limits::most_vswr))) {
                // Beyond the report's VSWR scale, drawn at its limit as the report's are.
                if (x >= p.fmin && x <= p.fmax)
                    add_point(c.at_or_above, x, double(report_limits::most_vswr),
                              point_kind::drawn);
                feed(c, x, v, point_kind::gap);
                continue;
            }
            if (!std::isfinite(v)) {
                feed(c, x, v, point_kind::left_out);
                continue;
            }
            if (panel.detail) track_band(panel, c, x, v);
            feed(c, x, v, point_kind::drawn);
        }
}

void finish_picture(picture& p) {
    for (picture_panel& panel : p.panels)
        for (picture_curve& c : panel.curves) {
            finish_curve(c.points);
            finish_curve(c.at_or_above);
            finish_curve(c.at_or_below);
        }
    // A file that passes at Fo has its phase read from zero there, as the
    // report's bandpass phase does; one that stops at Fo (a bandstop, whose
    // phase at the bottom of its notch says nothing) keeps its angles, as the
    // report's bandstop phase does those of the passbands either side.
    for (std::size_t k = 0; k < p.files.size(); ++k) {
        picture_file& f = p.files[k];
        f.referred = f.at_f0 && f.loss_at_f0 >= -3.0;
        for (picture_panel& panel : p.panels) {
            if (panel.role != panel_role::phase) continue;
            // The report's phase of the design the file is: a bandpass where
            // it passes at Fo, a bandstop where it does not.
            const bool both =
                !p.reports.empty() && p.reports[f.report].header.table == report_design::both;
            const std::size_t column = !both        ? col::phase
                                       : f.referred ? col::bp_phase
                                                    : col::bs_phase;
            const picture_curve* report = nullptr;
            for (const picture_curve& c : panel.curves)
                if (c.source == curve_source::report && c.index == f.report && c.column == column)
                    report = &c;
            for (picture_curve& c : panel.curves) {
                if (c.source != curve_source::file || c.index != k) continue;
                if (f.referred)
                    for (curve_point& pt : c.points.points) pt.value -= f.phase_at_f0;
                if (report) turn_like(c.points.points, report->points.points);
            }
        }
    }
}

long points_left_out(const picture& p) {
    long n = 0;
    for (const picture_panel& panel : p.panels)
        for (const picture_curve& c : panel.curves)
            if (c.counted) n += c.points.left_out;
    return n;
}

}  // namespace brantover::plot
