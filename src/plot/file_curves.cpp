// The curves of Touchstone files: on which panels, against which report,
// their points going in, and their phase in the report's convention.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "plot/curve_feed.hpp"
#include "plot/plot_script.hpp"
#include "shared/report_limits.hpp"

namespace brantover::plot {

namespace {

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
    // The report's curves get a name in the key beside the files', and in
    // the notes.
    if (!names.empty() && !p.comparison && !p.reports.empty())
        for (picture_panel& panel : p.panels)
            for (picture_curve& c : panel.curves)
                if (c.legend.empty()) {
                    c.legend = "report " + std::to_string(p.reports[0].number);
                    c.name = c.legend + " " + c.name;
                }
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

void begin_files(picture& p) {
    if (!p.any_frequency)
        for (const picture_file& f : p.files) {
            const double from = f.summary.first_frequency / 1e6 / f.x_scale;
            const double to = f.summary.last_frequency / 1e6 / f.x_scale;
            p.fmin = p.any_frequency ? std::min(p.fmin, from) : from;
            p.fmax = p.any_frequency ? std::max(p.fmax, to) : to;
            p.any_frequency = true;
        }
    curve_thinner bins;
    bin_by_frequency(bins, p.fmin, p.fmax, curve_pixels);
    // A single frequency: every point of the file there, in one bin.
    const bool single = bins.bin_width <= 0.0;
    if (single) {
        bins.bin_width = 1.0;
        bins.bin_origin = p.fmin - 0.5;
    }
    for (picture_panel& panel : p.panels)
        for (picture_curve& c : panel.curves) {
            if (c.source != curve_source::file || (panel.detail && c.points.bin_width > 0.0))
                continue;
            c.points.bin_width = bins.bin_width;
            c.points.bin_origin = bins.bin_origin;
            c.at_or_above.bin_width = single ? 0.0 : bins.bin_width;
            c.at_or_above.bin_origin = bins.bin_origin;
            if (single) c.windowed = false;
        }
    for (picture_file& f : p.files) {
        f.bin_origin = bins.bin_origin;
        f.bin_width = bins.bin_width;
        f.bin_loss.assign(std::size_t(curve_pixels) + 1, -INFINITY);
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
    if (x >= p.fmin && x <= p.fmax) {
        ++f.drawn_points;
        const long bin = frequency_bin(f.bin_origin, f.bin_width, x);
        if (bin >= 0 && bin < long(f.bin_loss.size()) && std::isfinite(row.loss))
            f.bin_loss[std::size_t(bin)] = std::max(f.bin_loss[std::size_t(bin)], row.loss);
    }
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

void refer_file_phases(picture& p) {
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

}  // namespace brantover::plot
