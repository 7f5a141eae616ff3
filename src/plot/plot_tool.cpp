// brantover-plot from its arguments to its exit status.
//
// Everything that can go wrong is found before anything is written: the
// whole file is checked in a first pass, the report chosen, and the picture
// made before it is renamed into place, so a failure leaves no half-written
// CSV or picture behind.
#include "plot/plot_tool.hpp"

#include <filesystem>
#include <ostream>
#include <sstream>

#include "plot/gnuplot_pipe.hpp"
#include "plot/report_csv.hpp"
#include "tools/report_file.hpp"
#include "tools/tool_options.hpp"
#include "tools/whole_file.hpp"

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

int draw(const plot_options& o, const stored_report& report, const std::string& path,
         std::ostream& err) {
    bool any_frequency = false;
    for (const auto& row : report.rows)
        any_frequency = any_frequency || drawable(row[col::frequency]);
    if (!any_frequency)
        return fail(err, o.report_file + ": the report of line " +
                             std::to_string(report.header.first_line) +
                             " has no table row with a frequency to draw");

    std::error_code ec;
    if (std::filesystem::equivalent(o.output, o.report_file, ec))
        return fail(err, "the picture file '" + o.output + "' is the report file itself");

    const std::string gnuplot = find_on_path("gnuplot", path);
    if (gnuplot.empty())
        return fail(err,
                    "gnuplot is not installed (no gnuplot on PATH; Debian package gnuplot-nox)");

    const gnuplot_run run = run_gnuplot(gnuplot, plot_script(report, o.format));
    if (!run.ok || run.picture.empty()) {
        const std::string why = run.ok ? "gnuplot drew nothing" : run.failure;
        const std::string said = first_message(run.messages);
        return fail(err, why + (said.empty() ? "" : ": " + said));
    }
    std::string error;
    if (!tools::write_whole_file(o.output, run.picture, error)) return fail(err, error);
    return 0;
}

}  // namespace

int run_plot_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const std::string& path) {
    plot_options o;
    if (const auto status = parse_options(args, o, out, err)) return *status;

    std::string error;
    tools::report_file file;
    std::vector<tools::report_summary> reports;
    if (!tools::open_report_file(o.report_file, file, error) ||
        !tools::check_report_file(file, reports, error))
        return tools::close_report_file(file), fail(err, error);
    if (o.report > long(reports.size())) {
        tools::close_report_file(file);
        return fail(err, tools::no_such_report(file, reports.size(), o.report));
    }
    const long chosen = o.report == 0 ? long(reports.size()) : o.report;
    stored_report report{reports[std::size_t(chosen - 1)].header, {}};
    tools::report_sink sink;
    sink.table_opens = [&](long number, const report_header&) { return number == chosen; };
    sink.row = [&](long, const std::vector<report_value>& row) { report.rows.push_back(row); };
    const bool read = tools::read_report_file(file, sink, error);
    tools::close_report_file(file);
    if (!read) return fail(err, error);

    if (!o.csv) return draw(o, report, path, err);
    const std::string csv = report_csv(report);
    out.write(csv.data(), std::streamsize(csv.size()));
    out.flush();
    if (!out) return fail(err, "cannot write to standard output");
    return 0;
}

}  // namespace brantover::plot
