// brantover-plot from its arguments to its exit status.
//
// Everything that can go wrong is found before anything is written: the
// whole file is checked in a first pass, the report chosen, and the picture
// made in an unnamed file that takes its name only when it is whole, so a
// failure leaves no half-written picture behind and an older picture as it
// was.
#include "plot/plot_tool.hpp"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "plot/gnuplot_pipe.hpp"
#include "plot/report_csv.hpp"
#include "tools/report_file.hpp"
#include "tools/tool_options.hpp"
#include "tools/touchstone_file.hpp"
#include "tools/whole_output.hpp"

namespace brantover::plot {

namespace {

int fail(std::ostream& err, const std::string& message) {
    return tools::tool_failure(err, "brantover-plot", message);
}

// The first line of gnuplot's messages that says something.
std::string first_message(const std::string& messages) {
    std::istringstream in(messages);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(" \t^");
        if (start != std::string::npos) return line.substr(start);
    }
    return {};
}

// The Touchstone files to draw: the one named in place of a report first.
std::vector<std::string> files_of(const plot_options& o) {
    std::vector<std::string> files;
    if (o.touchstone) files.push_back(o.report_file);
    files.insert(files.end(), o.overlays.begin(), o.overlays.end());
    return files;
}

// Draws `setup` (with the rows of the chosen reports of `file`, when there is
// one) and the Touchstone files named.
int draw(const plot_options& o, tools::report_file* file,
         const std::vector<report_summary>& reports, const picture& setup, const std::string& path,
         std::ostream& out, std::ostream& err) {
    const std::vector<std::string> names = files_of(o);
    std::error_code ec;
    if (file && std::filesystem::equivalent(o.output, o.report_file, ec))
        return fail(err, "the picture file '" + o.output + "' is the report file itself");
    for (const std::string& name : names)
        if (std::filesystem::equivalent(o.output, name, ec))
            return fail(
                err, "the picture file '" + o.output + "' is the Touchstone file '" + name + "'");
    const std::string gnuplot = find_on_path("gnuplot", path);
    if (gnuplot.empty())
        return fail(err,
                    "gnuplot is not installed (no gnuplot on PATH; Debian package gnuplot-nox)");
    std::string error;

    // The checking pass of the Touchstone files: every line of each.
    std::vector<tools::touchstone_summary> summaries(names.size());
    for (std::size_t k = 0; k < names.size(); ++k)
        if (!tools::read_touchstone_file(names[k], {}, summaries[k], error))
            return fail(err, error);

    picture p = setup;
    add_files(p, names, summaries, o.f0);
    if (o.normalized && !normalize(p)) {
        for (const picture_report& r : p.reports)
            if (!drawable(r.header.f0) || !(r.header.f0.value > 0.0))
                return fail(err, o.report_file + ": the report of line " +
                                     std::to_string(r.header.first_line) +
                                     " has no Fo to draw F/Fo against");
        return fail(err, "--normalized needs --f0 for the Touchstone files");
    }
    if (!give_ranges(p, o.ranges, error)) return fail(err, error);
    prepare_picture(p);

    tools::output_file picture_file;
    if (!picture_file.open(o.output, error)) return fail(err, error);

    // The reading pass: the chosen reports' rows go into thinned curves.
    if (file) {
        long last = 0;
        for (const picture_report& r : p.reports) last = std::max(last, r.number);
        std::vector<long> index_of(std::size_t(last + 1), -1);
        for (std::size_t k = 0; k < p.reports.size(); ++k)
            index_of[std::size_t(p.reports[k].number)] = long(k);
        tools::report_sink sink;
        sink.table_opens = [&](long number, const report_header&) {
            return number < long(index_of.size()) && index_of[std::size_t(number)] >= 0;
        };
        sink.row = [&](long number, const std::vector<report_value>& row) {
            add_row(p, std::size_t(index_of[std::size_t(number)]), row);
        };
        if (!tools::read_report_file(*file, reports, sink, error)) return fail(err, error);
        if (!p.any_frequency)
            return fail(err, o.report_file + ": the report of line " +
                                 std::to_string(p.reports.front().header.first_line) +
                                 " has no table row with a frequency to draw");
    }
    // Then the files' points, over the reports' frequencies.
    begin_files(p);
    for (std::size_t k = 0; k < names.size(); ++k) {
        touchstone_trace trace(o.aperture, [&](const trace_row& row) { add_trace_row(p, k, row); });
        tools::touchstone_summary again;
        if (!tools::read_touchstone_file(
                names[k], [&](const tools::s_parameters& s) { trace.add(s); }, again, error))
            return fail(err, error);
        trace.finish();
        const tools::touchstone_summary& first = summaries[k];
        if (again.points != first.points || again.first_frequency != first.first_frequency ||
            again.last_frequency != first.last_frequency)
            return fail(err, names[k] + " changed while it was read");
    }
    finish_picture(p);

    const gnuplot_run run = run_gnuplot(gnuplot, plot_script(p, o.format));
    if (!run.ok || run.picture.empty()) {
        const std::string why = run.ok ? "gnuplot drew nothing" : run.failure;
        const std::string said = first_message(run.messages);
        return fail(err, why + (said.empty() ? "" : ": " + said));
    }
    picture_file.write(run.picture);
    if (!tools::finish_outputs({&picture_file}, out, "", error)) return fail(err, error);
    return 0;
}

// The reading pass of --csv: the header row, then each row of the chosen
// reports as it is read, written out in pieces. A comparison names each
// row's report in a first column.
int write_csv(tools::report_file& file, const std::vector<report_summary>& reports,
              const std::vector<long>& chosen, const std::vector<report_header>& headers,
              bool comparison, std::ostream& out, std::ostream& err) {
    constexpr std::size_t piece = 1 << 16;
    std::vector<std::pair<long, report_header>> named;
    for (std::size_t k = 0; k < chosen.size(); ++k) named.emplace_back(chosen[k], headers[k]);
    std::string csv = csv_filter_lines(file.name, named) +
                      (comparison ? comparison_csv_header(headers) : csv_header(headers.front())) +
                      "\n";
    csv.reserve(2 * piece);
    const bool both_match_columns = comparison && vswr_and_return_loss(headers);
    bool written = true;
    const auto flush = [&] {
        if (written) written = bool(out.write(csv.data(), std::streamsize(csv.size())));
        csv.clear();
    };
    const report_header* header = nullptr;
    tools::report_sink sink;
    sink.table_opens = [&](long number, const report_header& h) {
        header = &h;
        return std::find(chosen.begin(), chosen.end(), number) != chosen.end();
    };
    sink.row = [&](long number, const std::vector<report_value>& row) {
        if (comparison)
            append_comparison_csv_row(csv, both_match_columns, number, *header, row);
        else
            append_csv_row(csv, *header, row);
        if (csv.size() >= piece) flush();
    };
    std::string error;
    if (!tools::read_report_file(file, reports, sink, error)) return fail(err, error);
    flush();
    if (written) written = bool(out.flush());
    if (!written) return fail(err, "cannot write to standard output");
    return 0;
}

// --compare: the reports named (all complete ones without a list), of one kind.
int compare(const plot_options& o, tools::report_file& file,
            const std::vector<report_summary>& reports, const std::string& path, std::ostream& out,
            std::ostream& err) {
    std::vector<long> chosen = o.compared;
    if (chosen.empty()) chosen = tools::complete_reports(reports);
    // A file of one cut report: that report is named.
    if (chosen.empty()) chosen.push_back(long(reports.size()));
    std::vector<std::pair<long, report_summary>> compared;
    std::vector<report_header> headers;
    for (const long k : chosen) {
        std::string error;
        if (tools::choose_report(file, reports, k, error) == 0) return fail(err, error);
        compared.emplace_back(k, reports[std::size_t(k - 1)]);
        headers.push_back(compared.back().second.header);
        const report_header& first = headers.front();
        if ((headers.back().table == report_design::both) != (first.table == report_design::both))
            return fail(err, "reports " + std::to_string(chosen.front()) + " and " +
                                 std::to_string(k) + " cannot be compared: report " +
                                 std::to_string(chosen.front()) + " has " + kind_of_table(first) +
                                 ", report " + std::to_string(k) + " " +
                                 kind_of_table(headers.back()));
    }
    if (o.csv) return write_csv(file, reports, chosen, headers, true, out, err);
    return draw(o, &file, reports, comparison_picture(o.report_file, compared), path, out, err);
}

}  // namespace

int run_plot_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const std::string& path) {
    plot_options o;
    if (const auto status = parse_options(args, o, out, err)) return *status;
    if (o.touchstone) return draw(o, nullptr, {}, files_picture(files_of(o)), path, out, err);

    // The checking pass: nothing is written for a file with a fault anywhere.
    std::string error;
    tools::report_file file;
    std::vector<report_summary> reports;
    if (!tools::open_report_file(o.report_file, file, error) ||
        !tools::check_report_file(file, reports, error))
        return fail(err, error);
    if (o.compare) return compare(o, file, reports, path, out, err);
    const long chosen = tools::choose_report(file, reports, o.report, error);
    if (chosen == 0) return fail(err, error);
    const report_summary& report = reports[std::size_t(chosen - 1)];
    return o.csv ? write_csv(file, reports, {chosen}, {report.header}, false, out, err)
                 : draw(o, &file, reports, single_picture(chosen, report), path, out, err);
}

}  // namespace brantover::plot
