// Building the gnuplot session for a picture.
//
// Every text that comes from a report file or the command line reaches
// gnuplot through tools::gnuplot_string, as single-quoted strings that
// gnuplot never expands. Each curve is a data block of its own, of numbers
// written here; a point that cannot be drawn is written as NaN, which gnuplot
// leaves out, breaking the line there: a gap shows where the report has no
// number, and nothing is ever drawn as zero in its place.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "plot/plot_script.hpp"
#include "tools/inert_text.hpp"

namespace brantover::plot {

namespace {

using tools::gnuplot_string;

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

bool any_point(const picture_panel& panel) {
    for (const picture_curve& c : panel.curves)
        for (const curve_point& pt : c.points.points)
            if (!std::isnan(pt.value)) return true;
    return false;
}

std::string count(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The lines under the picture: points left out, and where; curves thinned.
std::vector<std::string> notes(const picture& p) {
    std::vector<std::string> lines;
    const long total = points_left_out(p);
    if (total > 0) {
        std::string where;
        const auto add = [&](const std::string& item) {
            where += (where.empty() ? "" : ", ") + item;
        };
        for (const picture_report& r : p.reports)
            if (r.rows_without_frequency > 0)
                add((p.comparison ? "report " + std::to_string(r.number) + ": " : std::string()) +
                    count(r.rows_without_frequency, "row", "rows") + " without a frequency");
        for (const picture_panel& panel : p.panels)
            for (const picture_curve& c : panel.curves) {
                const long n = c.points.left_out - p.reports[c.report].rows_without_frequency;
                if (n > 0) add(c.name + " " + std::to_string(n));
            }
        lines.push_back(count(total, "point", "points") +
                        " left out, where the report shows asterisks, Inf or NaN:");
        lines.push_back(where);
    }
    std::string thinned;
    for (const picture_report& r : p.reports)
        if (r.group_rows > 1)
            thinned += (thinned.empty() ? "" : ", ") + std::to_string(r.group_rows) +
                       " consecutive rows (of " + std::to_string(r.rows) +
                       (p.comparison ? ") in report " + std::to_string(r.number) : ")");
    if (!thinned.empty())
        lines.push_back("Curves thinned: the lowest and highest value of each " + thinned);
    return lines;
}

std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += (s.empty() ? "" : "\n") + l;
    return s;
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

    // Each curve's points: frequency and value.
    int block = 0;
    for (const picture_panel& panel : p.panels)
        for (const picture_curve& c : panel.curves) {
            s += "$c" + std::to_string(++block) + " << EOD\n";
            for (const curve_point& pt : c.points.points) {
                append_number(s, std::isnan(pt.value) ? std::nan("") : pt.frequency);
                s += ' ';
                append_number(s, pt.value);
                s += '\n';
            }
            s += "EOD\n";
        }

    // A single frequency still gets an axis of some width around it.
    double fmin = p.fmin, fmax = p.fmax;
    if (fmin == fmax) {
        const double half = std::max(1.0, std::abs(fmax) * 0.01);
        fmin -= half;
        fmax += half;
    }
    s += "set xrange [" + std::to_string(fmin) + ":" + std::to_string(fmax) + "]\n";
    s += "set grid\nset lmargin 12\nset rmargin 4\nset format y '%g'\n";
    // The band edges from each header, on every panel.
    for (const picture_report& r : p.reports)
        for (const report_value* edge : {&r.header.flow, &r.header.fhigh})
            if (drawable(*edge) && edge->value >= fmin && edge->value <= fmax) {
                std::string x;
                append_number(x, edge->value);
                s += "set arrow from " + x + ", graph 0 to " + x +
                     ", graph 1 nohead dashtype 2 linecolor rgb '" + r.colour + "'\n";
            }

    // Room in pixels above the panels for the title (and the key, which
    // names the curves of the first panel) and below them for the axis label
    // and the notes.
    std::vector<std::string> keyed;
    for (const picture_curve& c : p.panels.front().curves)
        if (!c.legend.empty()) keyed.push_back(c.legend);
    std::size_t widest = 0;
    for (const auto& k : keyed) widest = std::max(widest, k.size());
    const int key_columns = std::max(1, int(800 / (7 * widest + 70)));
    const int key_rows = keyed.empty() ? 0 : (int(keyed.size()) + key_columns - 1) / key_columns;
    const int title_lines = int(std::count(p.title.begin(), p.title.end(), '\n')) + 1;
    const std::vector<std::string> note = notes(p);
    const int title_height = 50 + 22 * title_lines;
    const int above = title_height + (key_rows > 0 ? 34 + 18 * key_rows : 0);
    const int below = 60 + 18 * int(note.size());
    s += "set multiplot layout " + std::to_string(panels) + ",1 title " + gnuplot_string(p.title) +
         " font ',14' margins screen 0.11,0.96," + screen_fraction(below, height) + "," +
         screen_fraction(height - above, height) + " spacing screen 0," +
         screen_fraction(50, height) + "\n";

    int column = 0;
    for (int k = 0; k < panels; ++k) {
        const picture_panel& panel = p.panels[std::size_t(k)];
        const bool last = k + 1 == panels;
        s += "set title " + gnuplot_string(panel.title) + "\n";
        s += "set ylabel " + gnuplot_string(panel.ylabel) + "\n";
        s += last ? "set xlabel 'Frequency (MHz)'\nset format x '%g'\n"
                  : "unset xlabel\nset format x ''\n";
        s += panel.log_y ? "set logscale y\n" : "unset logscale y\n";
        // The colours are the same on every panel: one key, under the title.
        if (key_rows > 0 && k == 0)
            s += "set key horizontal center top at screen 0.5," +
                 screen_fraction(height - title_height + 8, height) + " maxcols " +
                 std::to_string(key_columns) + " width 3\n";
        else
            s += "unset key\n";
        const bool empty = !any_point(panel);
        if (empty) {
            // Nothing to autoscale on: gnuplot needs a range to draw the frame.
            s += panel.log_y ? "set yrange [1:10]\n" : "set yrange [-1:1]\n";
            s += "set label 2 'no values to draw' at graph 0.5, 0.5 center\n";
        } else {
            s += "set autoscale y\nunset label 2\n";
        }
        if (last && !note.empty())
            s += "set label 1 " + gnuplot_string(join(note)) + " at screen 0.5, " +
                 screen_fraction(8 + 16 * int(note.size()), height) + " center\n";
        s += "plot";
        for (std::size_t c = 0; c < panel.curves.size(); ++c) {
            const picture_curve& cv = panel.curves[c];
            // A thinned curve is drawn as a line: its points are no rows.
            const bool thinned = p.reports[cv.report].group_rows > 1;
            s += std::string(c > 0 ? "," : "") + " $c" + std::to_string(++column) + " using 1:2 " +
                 (thinned ? "with lines" : "with linespoints pointtype 7 pointsize 0.35") +
                 " linewidth 1.5 linecolor rgb '" + cv.colour + "' dashtype " +
                 std::to_string(cv.dashtype) + " " +
                 (cv.legend.empty() || k > 0 ? "notitle" : "title " + gnuplot_string(cv.legend));
        }
        s += "\n";
        if (empty) s += "unset label 2\n";
    }
    s += "unset multiplot\n";
    return s;
}

}  // namespace brantover::plot
