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

int draw(const plot_options& o, tools::report_file& file, const picture& setup,
         const std::string& path, std::ostream& err) {
    std::error_code ec;
    if (std::filesystem::equivalent(o.output, o.report_file, ec))
        return fail(err, "the picture file '" + o.output + "' is the report file itself");
    const std::string gnuplot = find_on_path("gnuplot", path);
    if (gnuplot.empty())
        return fail(err,
                    "gnuplot is not installed (no gnuplot on PATH; Debian package gnuplot-nox)");

    // The reading pass: the chosen reports' rows go into thinned curves.
    picture p = setup;
    std::vector<long> index_of(std::size_t(p.reports.back().number + 1), -1);
    for (std::size_t k = 0; k < p.reports.size(); ++k)
        index_of[std::size_t(p.reports[k].number)] = long(k);
    tools::report_sink sink;
    sink.table_opens = [&](long number, const report_header&) {
        return number < long(index_of.size()) && index_of[std::size_t(number)] >= 0;
    };
    sink.row = [&](long number, const std::vector<report_value>& row) {
        add_row(p, std::size_t(index_of[std::size_t(number)]), row);
    };
    std::string error;
    if (!tools::read_report_file(file, sink, error)) return fail(err, error);
    finish_picture(p);
    if (!p.any_frequency)
        return fail(err, o.report_file + ": the report of line " +
                             std::to_string(p.reports.front().header.first_line) +
                             " has no table row with a frequency to draw");

    const gnuplot_run run = run_gnuplot(gnuplot, plot_script(p, o.format));
    if (!run.ok || run.picture.empty()) {
        const std::string why = run.ok ? "gnuplot drew nothing" : run.failure;
        const std::string said = first_message(run.messages);
        return fail(err, why + (said.empty() ? "" : ": " + said));
    }
    if (!tools::write_whole_file(o.output, run.picture, error)) return fail(err, error);
    return 0;
}

// The reading pass of --csv: the header row, then each row as it is read,
// written out in pieces.
int write_csv(tools::report_file& file, long chosen, const report_header& header, std::ostream& out,
              std::ostream& err) {
    constexpr std::size_t piece = 1 << 16;
    std::string csv = csv_header(header) + "\n";
    csv.reserve(2 * piece);
    bool written = true;
    const auto flush = [&] {
        if (written) written = bool(out.write(csv.data(), std::streamsize(csv.size())));
        csv.clear();
    };
    tools::report_sink sink;
    sink.table_opens = [&](long number, const report_header&) { return number == chosen; };
    sink.row = [&](long, const std::vector<report_value>& row) {
        append_csv_row(csv, row);
        if (csv.size() >= piece) flush();
    };
    std::string error;
    if (!tools::read_report_file(file, sink, error)) return fail(err, error);
    flush();
    if (written) written = bool(out.flush());
    if (!written) return fail(err, "cannot write to standard output");
    return 0;
}

}  // namespace

int run_plot_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const std::string& path) {
    plot_options o;
    if (const auto status = parse_options(args, o, out, err)) return *status;

    // The checking pass: nothing is written for a file with a fault anywhere.
    std::string error;
    tools::report_file file;
    std::vector<report_summary> reports;
    if (!tools::open_report_file(o.report_file, file, error) ||
        !tools::check_report_file(file, reports, error)) {
        tools::close_report_file(file);
        return fail(err, error);
    }
    int status = 0;
    if (o.report > long(reports.size())) {
        status = fail(err, tools::no_such_report(file, reports.size(), o.report));
    } else {
        const long chosen = o.report == 0 ? long(reports.size()) : o.report;
        const report_summary& report = reports[std::size_t(chosen - 1)];
        status = o.csv ? write_csv(file, chosen, report.header, out, err)
                       : draw(o, file, single_picture(chosen, report), path, err);
    }
    tools::close_report_file(file);
    return status;
}

}  // namespace brantover::plot
