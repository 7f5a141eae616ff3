// Building the gnuplot session for a picture.
//
// Every text that comes from a report file, a Touchstone file's name or the
// command line reaches gnuplot through tools::gnuplot_string, as
// single-quoted strings that gnuplot never expands. Each curve is a data
// block of its own, of numbers written here; a point that cannot be drawn is
// written as NaN, which gnuplot leaves out, breaking the line there: a gap
// shows where the report has no number, and nothing is ever drawn as zero in
// its place. Values at the report's limits, and values beyond a panel's range
// (drawn at its edge), are blocks of their own, drawn as marks and never
// joined to the curve.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "plot/panel_range.hpp"
#include "plot/plot_script.hpp"
#include "plot/report_caps.hpp"
#include "shared/report_limits.hpp"
#include "tools/inert_text.hpp"

namespace brantover::plot {

namespace {

using tools::gnuplot_string;

// gnuplot's open triangles, pointing up and down.
constexpr int mark_above = 8, mark_below = 10;

// A position `pixels` up from the bottom of a picture `height` pixels high.
std::string screen_fraction(int pixels, int height) {
    return std::to_string(double(pixels) / double(height));
}

void append_number(std::string& s, double v) {
    if (std::isnan(v)) {
        s += "NaN";
        return;
    }
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, ec == std::errc{} ? end : buf);
}

std::string number(double v) {
    std::string s;
    append_number(s, v);
    return s;
}

bool any_point(const picture_panel& panel) {
    for (const picture_curve& c : panel.curves) {
        for (const curve_point& pt : c.points.points)
            if (!std::isnan(pt.value)) return true;
        if (!c.at_or_above.points.empty() || !c.at_or_below.points.empty()) return true;
    }
    return false;
}

std::string count(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool thinned(const picture& p, const picture_curve& c) {
    if (c.source == curve_source::report && c.points.bin_width <= 0.0)
        return p.reports[c.index].group_rows > 1;
    return c.points.merged;
}

std::string join(const std::vector<std::string>& items, const char* between) {
    std::string s;
    for (const auto& i : items) s += (s.empty() ? "" : between) + i;
    return s;
}

// The lines under the picture: points left out, and where; curves thinned;
// what the marks at the report's limits stand for; what the files' readings
// said.
std::vector<std::string> notes(const picture& p) {
    std::vector<std::string> lines;
    const long total = points_left_out(p);
    if (total > 0) {
        std::vector<std::string> where;
        bool in_report = false, in_file = false;
        for (const picture_report& r : p.reports)
            if (r.rows_without_frequency > 0) {
                in_report = true;
                where.push_back(
                    (p.comparison ? "report " + std::to_string(r.number) + ": " : std::string()) +
                    count(r.rows_without_frequency, "row", "rows") + " without a frequency");
            }
        for (const picture_panel& panel : p.panels)
            for (const picture_curve& c : panel.curves) {
                if (!c.counted) continue;
                const bool report = c.source == curve_source::report;
                const long n =
                    c.points.left_out - (report ? p.reports[c.index].rows_without_frequency : 0);
                if (n <= 0) continue;
                (report ? in_report : in_file) = true;
                where.push_back(c.name + " " + std::to_string(n));
            }
        const std::string report_words = "the report shows asterisks, Inf or NaN";
        const std::string file_words =
            "a Touchstone value has no finite dB or angle, or its phase cannot be followed";
        lines.push_back(count(total, "point", "points") + " left out, where " +
                        (in_report && in_file ? report_words + " or " + file_words
                         : in_file            ? file_words
                                              : report_words) +
                        ":");
        lines.push_back(join(where, ", "));
    }
    std::vector<std::string> thinning;
    for (const picture_report& r : p.reports)
        if (r.group_rows > 1)
            thinning.push_back(std::to_string(r.group_rows) + " consecutive rows (of " +
                               std::to_string(r.rows) +
                               (p.comparison ? ") in report " + std::to_string(r.number) : ")"));
    for (std::size_t k = 0; k < p.files.size(); ++k) {
        bool merged = false;
        for (const picture_panel& panel : p.panels)
            for (const picture_curve& c : panel.curves)
                merged = merged || (c.source == curve_source::file && c.index == k &&
                                    !panel.detail && c.points.merged);
        if (merged)
            thinning.push_back("pixel's points of " + p.files[k].label + " (" +
                               std::to_string(p.files[k].summary.points) + " points)");
    }
    if (!thinning.empty())
        lines.push_back("Curves thinned: the lowest and highest value of each " +
                        join(thinning, ", "));

    // Marks at the report's limits, by the quantity of their panel.
    bool vswr = false, ceiling = false, floor = false;
    for (const picture_panel& panel : p.panels)
        for (const picture_curve& c : panel.curves) {
            const bool above = long(c.at_or_above.points.size()) > c.clipped_above;
            if (panel.role == panel_role::vswr) vswr = vswr || above;
            if (panel.role == panel_role::return_loss) ceiling = ceiling || above;
            floor = floor || long(c.at_or_below.points.size()) > c.clipped_below;
        }
    std::vector<std::string> limits;
    if (vswr) limits.push_back("VSWR " + most_vswr_text() + " stands for that or more");
    if (ceiling)
        limits.push_back("return loss " + return_loss_ceiling_text() +
                         " dB for that or closer to 0");
    if (floor) limits.push_back("return loss " + return_loss_floor_text() + " dB for that or less");
    if (!limits.empty())
        lines.push_back("Triangles: values at the report's limits, not data: " +
                        join(limits, "; "));

    // Panels scaled to the files' passbands, and the values beyond a range.
    std::vector<std::string> scaled;
    for (const picture_panel& panel : p.panels)
        if (panel.scale == panel_scale::passbands)
            scaled.push_back(panel.role == panel_role::delay ? "time delay" : "phase");
    if (!scaled.empty()) {
        std::string line = join(scaled, " and ");
        line[0] = char(std::toupper(static_cast<unsigned char>(line[0])));
        const std::string reports = p.reports.empty()       ? ""
                                    : p.reports.size() == 1 ? "the report and "
                                                            : "the reports and ";
        lines.push_back(line + " on the scale of " + reports +
                        "the files' passbands (|S21| within " + number(passband_depth) +
                        " dB of its best)");
    }
    if (const long clipped = points_clipped(p); clipped > 0) {
        std::vector<std::string> where;
        for (const picture_panel& panel : p.panels)
            for (const picture_curve& c : panel.curves)
                if (const long n = c.clipped_above + c.clipped_below; n > 0)
                    where.push_back(c.name + " " + std::to_string(n));
        lines.push_back("Triangles at a panel's edge: " + count(clipped, "point", "points") +
                        " beyond its range, drawn there:");
        // A few curves to a line, within the picture's width.
        std::string line;
        for (const std::string& w : where) {
            if (!line.empty() && line.size() + w.size() > 100) {
                lines.push_back(line + ",");
                line.clear();
            }
            line += (line.empty() ? "" : ", ") + w;
        }
        lines.push_back(line);
    }

    for (const picture_file& f : p.files) {
        for (const std::string& n : f.summary.notes) lines.push_back(f.label + ": " + n);
        if (f.drawn_points == 0)
            lines.push_back(f.label + ": no point within the frequencies drawn");
    }
    return lines;
}

// The y range of a passband detail, from the values of its band: a little
// room around them, and at least a hundredth of a dB.
std::string detail_yrange(const picture_panel& panel) {
    double low = INFINITY, high = -INFINITY;
    for (const picture_curve& c : panel.curves) {
        low = std::min(low, c.band_low);
        high = std::max(high, c.band_high);
    }
    if (!(low <= high)) return "set autoscale y\n";
    const double room = std::max(0.08 * (high - low), 0.005);
    return "set yrange [" + number(low - room) + ":" + number(high + room) + "]\n";
}

// Labels for a log axis from `low` to `high` that holds fewer than two
// powers of ten, whose own labels (at those powers only) would leave it
// all but unlabelled: 1, 1.5, 2, 3, 5 and 7 times each power within it.
std::string log_tics(double low, double high) {
    std::string tics;
    int powers = 0;
    for (int k = int(std::floor(std::log10(low))); powers < 2; ++k) {
        // m 10^k rounded once, so that a tenth's labels read 0.15, not 0.15000000000000002.
        const auto at = [k](double m) {
            return k >= 0 ? m * std::pow(10.0, k) : m / std::pow(10.0, -k);
        };
        if (at(1.0) > high) break;
        powers += at(1.0) >= low;
        for (const double m : {1.0, 1.5, 2.0, 3.0, 5.0, 7.0})
            if (at(m) >= low && at(m) <= high) tics += (tics.empty() ? "" : ", ") + number(at(m));
    }
    return powers < 2 && !tics.empty() ? "set ytics add (" + tics + ")\n" : "";
}

// "Passband Detail: loss -0.57 dB at best, -1.04 dB at worst, from Flow to
// Fhigh", of the report's curve.
std::string detail_title(const picture_panel& panel) {
    const picture_curve& c = panel.curves.front();
    if (c.source != curve_source::report || !(c.band_low <= c.band_high)) return panel.title;
    return panel.title + ": loss " + number(c.band_high) + " dB at best, " + number(c.band_low) +
           " dB at worst, " + panel.band_words;
}

}  // namespace

std::string plot_script(const picture& p, picture_format format) {
    const int panels = int(p.panels.size());
    const int height = 250 * panels + 200;
    std::string s;
    if (format == picture_format::svg)
        s += "set terminal svg size 900," + std::to_string(height) +
             " font 'sans-serif,12' noenhanced background rgb 'white'\n";
    else
        s += "set terminal pngcairo size 900," + std::to_string(height) +
             " font 'Sans,10' noenhanced background rgb 'white'\n";

    // Each curve's points, frequency and value; then its marks.
    const auto block = [&](const std::string& name, const std::vector<curve_point>& points) {
        s += name + " << EOD\n";
        for (const curve_point& pt : points) {
            append_number(s, std::isnan(pt.value) ? std::nan("") : pt.frequency);
            s += ' ';
            append_number(s, pt.value);
            s += '\n';
        }
        s += "EOD\n";
    };
    int n = 0;
    for (const picture_panel& panel : p.panels)
        for (const picture_curve& c : panel.curves) {
            ++n;
            block("$c" + std::to_string(n), c.points.points);
            if (!c.at_or_above.points.empty())
                block("$u" + std::to_string(n), c.at_or_above.points);
            if (!c.at_or_below.points.empty())
                block("$d" + std::to_string(n), c.at_or_below.points);
        }

    // A single frequency still gets an axis of some width around it.
    double fmin = p.fmin, fmax = p.fmax;
    if (fmin == fmax) {
        const double half = std::max(p.normalized ? 0.001 : 1.0, std::abs(fmax) * 0.01);
        fmin -= half;
        fmax += half;
    }
    const std::string xrange = "set xrange [" + number(fmin) + ":" + number(fmax) + "]\n";
    s += xrange;
    s += "set grid\nset lmargin 12\nset rmargin 4\nset format y '%g'\n";
    // The band edges from each header, on every panel, and their names on
    // the first panel (near its foot) and on the passband detail (near its
    // head). Edges of several reports at one place are named once; the names
    // of each further report stand a line further in, so that edges close
    // together are not written over each other.
    std::string foot_labels, head_labels;
    std::vector<double> named;
    int tag = 100;
    for (std::size_t ri = 0; ri < p.reports.size(); ++ri) {
        const picture_report& r = p.reports[ri];
        for (const auto& [edge, name] :
             {std::pair{&r.header.flow, "Flow"}, std::pair{&r.header.fhigh, "Fhigh"}}) {
            const double x = edge->value / r.x_scale;
            if (!drawable(*edge) || !(x >= fmin && x <= fmax)) continue;
            s += "set arrow from " + number(x) + ", graph 0 to " + number(x) +
                 ", graph 1 nohead dashtype 2 linecolor rgb '" + r.colour + "'\n";
            if (std::find(named.begin(), named.end(), x) != named.end()) continue;
            named.push_back(x);
            const bool low = name[1] == 'l';
            const double lines_in = 1.2 * double(ri);
            const auto label = [&](const char* y, double line_offset) {
                return "set label " + std::to_string(tag) + " '" + name + "' at " + number(x) +
                       ", graph " + y + (low ? " right offset -0.4," : " left offset 0.4,") +
                       number(line_offset) + " textcolor rgb '" + r.colour + "'\n";
            };
            foot_labels += label("0.07", lines_in);
            head_labels += label("0.93", 0.0 - lines_in);
            ++tag;
        }
    }
    std::string no_edge_labels;
    for (int t = 100; t < tag; ++t) no_edge_labels += "unset label " + std::to_string(t) + "\n";

    // The key names every curve once, under the title: the curves of other
    // panels than the first get an entry there of their own.
    struct key_entry {
        const picture_curve* curve;
        bool on_first;
    };
    std::vector<key_entry> keyed;
    for (std::size_t k = 0; k < p.panels.size(); ++k)
        for (const picture_curve& c : p.panels[k].curves) {
            if (c.legend.empty()) continue;
            if (std::none_of(keyed.begin(), keyed.end(),
                             [&](const key_entry& e) { return e.curve->legend == c.legend; }))
                keyed.push_back({&c, k == 0});
        }
    std::size_t widest = 0;
    for (const auto& k : keyed) widest = std::max(widest, k.curve->legend.size());
    const int key_columns = std::max(1, int(800 / (7 * widest + 70)));
    const int key_rows = keyed.empty() ? 0 : (int(keyed.size()) + key_columns - 1) / key_columns;

    // Room in pixels above the panels for the title and the key, and below
    // them for the axis label and the notes.
    const int title_lines = int(std::count(p.title.begin(), p.title.end(), '\n')) + 1;
    const std::vector<std::string> note = notes(p);
    const int title_height = 50 + 22 * title_lines;
    const int above = title_height + (key_rows > 0 ? 34 + 18 * key_rows : 0);
    const int below = 66 + 20 * int(note.size());
    // A passband detail has its own frequency axis under it.
    const bool detail_axis = std::any_of(
        p.panels.begin(), p.panels.end() - 1,
        [](const picture_panel& panel) { return panel.detail && panel.x_to > panel.x_from; });
    s += "set multiplot layout " + std::to_string(panels) + ",1 title " + gnuplot_string(p.title) +
         " font ',14' margins screen 0.11,0.96," + screen_fraction(below, height) + "," +
         screen_fraction(height - above, height) + " spacing screen 0," +
         screen_fraction(detail_axis ? 75 : 50, height) + "\n";

    const auto style = [](const picture_curve& c) {
        return std::string(" linewidth 1.5 linecolor rgb '") + c.colour + "' dashtype " +
               std::to_string(c.dashtype);
    };
    int column = 0;
    for (int k = 0; k < panels; ++k) {
        const picture_panel& panel = p.panels[std::size_t(k)];
        const bool last = k + 1 == panels;
        s += "set title " + gnuplot_string(panel.detail ? detail_title(panel) : panel.title) + "\n";
        s += "set ylabel " + gnuplot_string(panel.ylabel) + "\n";
        s += last ? std::string("set xlabel '") + (p.normalized ? "F/Fo" : "Frequency (MHz)") +
                        "'\nset format x '%g'\n"
                  : "unset xlabel\nset format x ''\n";
        s += panel.log_y ? "set logscale y\n" : "unset logscale y\n";
        // The colours are the same on every panel: one key, under the title.
        if (key_rows > 0 && k == 0)
            s += "set key horizontal center top at screen 0.5," +
                 screen_fraction(height - title_height + 8, height) + " maxcols " +
                 std::to_string(key_columns) + " width 3\n";
        else
            s += "unset key\n";
        const bool detail_x = panel.detail && panel.x_to > panel.x_from;
        if (detail_x)
            s += "set xrange [" + number(panel.x_from) + ":" + number(panel.x_to) +
                 "]\nset format x '%g'\n";
        const bool empty = !any_point(panel);
        // A range of its own, whose edges hold the marks of values beyond it.
        const bool fixed = panel.scale != panel_scale::automatic;
        if (fixed) s += "set yrange [" + number(panel.y_low) + ":" + number(panel.y_high) + "]\n";
        if (empty) {
            // Nothing to autoscale on: gnuplot needs a range to draw the frame.
            if (!fixed) s += panel.log_y ? "set yrange [1:10]\n" : "set yrange [-1:1]\n";
            s += "set label 2 'no values to draw' at graph 0.5, 0.5 center\n";
        } else {
            if (!fixed) s += panel.detail ? detail_yrange(panel) : "set autoscale y\n";
            s += "unset label 2\n";
        }
        // Room for the marks at a limit, which would sit on the frame.
        bool marks = false;
        for (const picture_curve& cv : panel.curves)
            marks = marks || !cv.at_or_above.points.empty() || !cv.at_or_below.points.empty();
        // (A log scale would widen by decades: its top is set instead.)
        const std::string tics = fixed && panel.log_y ? log_tics(panel.y_low, panel.y_high) : "";
        s += tics;
        if (fixed)
            s += "set offsets 0, 0, 0, 0\n";
        else if (marks && panel.log_y)
            s += "set offsets 0, 0, 0, 0\nset yrange [*:" +
                 number(2.0 * double(report_limits::most_vswr)) + "]\n";
        else
            s += marks ? "set offsets 0, 0, graph 0.05, graph 0.05\n" : "set offsets 0, 0, 0, 0\n";
        // Outside the band the loss panel is empty near its foot, the
        // passband detail near its head.
        if (k == 0 || panel.detail) s += panel.detail ? head_labels : foot_labels;
        if (last && !note.empty())
            s += "set label 1 " + gnuplot_string(join(note, "\n")) + " at screen 0.5, " +
                 screen_fraction(8 + 16 * int(note.size()), height) + " center\n";
        std::string items;
        const auto item = [&](const std::string& text) {
            items += (items.empty() ? " " : ", ") + text;
        };
        for (const picture_curve& cv : panel.curves) {
            const std::string c = std::to_string(++column);
            // A thinned curve is drawn as a line: its points are no rows.
            item("$c" + c + " using 1:2 " +
                 (thinned(p, cv) ? "with lines" : "with linespoints pointtype 7 pointsize 0.35") +
                 style(cv) + " " +
                 (cv.legend.empty() || k > 0 ? "notitle" : "title " + gnuplot_string(cv.legend)));
            const std::string mark = " pointsize 0.8 linewidth 1.2 linecolor rgb '" +
                                     std::string(cv.colour) + "' notitle";
            if (!cv.at_or_above.points.empty())
                item("$u" + c + " using 1:2 with points pointtype " + std::to_string(mark_above) +
                     mark);
            if (!cv.at_or_below.points.empty())
                item("$d" + c + " using 1:2 with points pointtype " + std::to_string(mark_below) +
                     mark);
        }
        // gnuplot draws no frame for a plot of key entries alone.
        if (items.empty()) item("NaN notitle");
        if (k == 0)
            for (const key_entry& e : keyed)
                if (!e.on_first)
                    item("keyentry with lines" + style(*e.curve) + " title " +
                         gnuplot_string(e.curve->legend));
        s += "plot" + items + "\n";
        if (empty) s += "unset label 2\n";
        if (k == 0 || panel.detail) s += no_edge_labels;
        if (!tics.empty()) s += "set ytics autofreq\n";
        if (detail_x) s += xrange;
    }
    s += "unset multiplot\n";
    return s;
}

}  // namespace brantover::plot
