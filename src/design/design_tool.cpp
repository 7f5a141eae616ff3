// brantover-design from its arguments to its exit status.
//
// Everything that can fail is done before anything is written: the report
// file is checked whole in a first pass, the design data and the Touchstone
// text are made in memory, and the file is written beside its name and
// renamed into place before the text goes to standard output.
#include "design/design_tool.hpp"

#include <cmath>
#include <filesystem>
#include <ostream>

#include "tools/report_file.hpp"
#include "tools/tool_options.hpp"
#include "tools/whole_file.hpp"

namespace brantover::design {

namespace {

constexpr const char* tool = "brantover-design";

int fail(std::ostream& err, const std::string& message) {
    return tools::tool_failure(err, tool, message);
}

// Frequencies start, start + step, ... up to stop (a millionth of a step
// over is still stop), each computed afresh so that no rounding adds up.
std::vector<double> sweep(double start, double stop, double step) {
    std::vector<double> f;
    const long count = long(std::floor((stop - start) / step + 1e-6)) + 1;
    f.reserve(std::size_t(count));
    for (long k = 0; k < count; ++k) f.push_back(start + double(k) * step);
    return f;
}

// Fo -+ 2 BW in 801 points, from above 0 MHz when Fo - 2 BW is not.
std::vector<double> default_sweep(const filter_spec& f) {
    const double stop = f.f0 + 2.0 * f.bw;
    const double start = f.f0 - 2.0 * f.bw > 0.0 ? f.f0 - 2.0 * f.bw : stop / 801.0;
    std::vector<double> freq;
    for (int k = 0; k <= 800; ++k) freq.push_back(start + (stop - start) * k / 800.0);
    return freq;
}

// What the tool takes from the rows of the chosen report.
struct report_rows {
    std::vector<double> frequencies;  // usable for the Touchstone file, rising
    long skipped = 0;                 // rows whose frequency is not
    std::optional<analysis_loss> at_f0;
};

int from_report(const design_options& o, filter_spec& filter, filter_source& source,
                report_rows& rows, std::ostream& err) {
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
    const tools::report_header& header = reports[std::size_t(chosen - 1)].header;
    const std::string which = o.report_file + ": report " + std::to_string(chosen) + " (line " +
                              std::to_string(header.first_line) + "): ";
    if (!filter_from_header(header, filter, error))
        return tools::close_report_file(file), fail(err, which + error);
    if (o.design_given) {
        if (filter.design != filter_design::both && o.design != filter.design)
            return tools::close_report_file(file),
                   fail(err, which + "a " + design_option(filter.design) + " report; --design " +
                                 design_option(o.design) + " does not fit it");
        filter.design = o.design;
    }
    if (!o.touchstone.empty() && filter.design == filter_design::both)
        return tools::close_report_file(file),
               fail(err, which +
                             "both designs: choose --design bandpass or bandstop for "
                             "the Touchstone file");
    source = {true, o.report_file, chosen, header.first_line};

    // The analysis's bandpass loss at Fo, from the row printed at Fo.
    const bool both = header.table == tools::report_design::both;
    const double half_digit = both ? 0.0005 : 0.005;
    const std::size_t loss_col = both ? tools::col::bp_loss : tools::col::loss;
    const bool bandpass_table = header.table != tools::report_design::bandstop;
    tools::report_sink sink;
    sink.table_opens = [&](long number, const tools::report_header&) { return number == chosen; };
    sink.row = [&](long, const std::vector<tools::report_value>& row) {
        const tools::report_value& fr = row[tools::col::frequency];
        if (tools::drawable(fr) && fr.value > 0.0 &&
            (rows.frequencies.empty() || fr.value > rows.frequencies.back()))
            rows.frequencies.push_back(fr.value);
        else
            ++rows.skipped;
        if (bandpass_table && tools::drawable(fr) &&
            std::fabs(fr.value - filter.f0) <= half_digit &&
            row[loss_col].shown != tools::shown_as::overflow && !rows.at_f0)
            rows.at_f0 = analysis_loss{row[loss_col].value, fr.text};
    };
    const bool read = tools::read_report_file(file, sink, error);
    tools::close_report_file(file);
    if (!read) return fail(err, error);
    if (!o.touchstone.empty() && !o.sweep_given && rows.frequencies.empty())
        return fail(err, which + "no table row has a frequency for the Touchstone file");
    return 0;
}

}  // namespace

int run_design_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    design_options o;
    if (const auto status = parse_design_options(args, o, out, err)) return *status;

    filter_spec filter = o.filter;
    filter_source source;
    report_rows rows;
    if (!o.report_file.empty()) {
        if (const int status = from_report(o, filter, source, rows, err)) return status;
    }

    design_sheet sheet;
    try {
        sheet = make_sheet(filter, source);
    } catch (const std::exception& e) {
        return fail(err, std::string("no ladder for this filter: ") + e.what());
    }
    if (filter.design != filter_design::bandstop) sheet.analysis = rows.at_f0;
    const std::string page = o.csv ? design_csv(sheet) : design_text(sheet);

    if (!o.touchstone.empty()) {
        std::error_code ec;
        if (!o.report_file.empty() && std::filesystem::equivalent(o.touchstone, o.report_file, ec))
            return fail(err,
                        "the Touchstone file '" + o.touchstone + "' is the report file itself");
        std::vector<double> frequencies;
        std::string note;
        if (o.sweep_given) {
            frequencies = sweep(o.start, o.stop, o.step);
        } else if (source.from_report) {
            frequencies = std::move(rows.frequencies);
            note = "frequencies of the report's rows";
            if (rows.skipped > 0)
                note += "; " + std::to_string(rows.skipped) +
                        " rows left out (frequency shown as asterisks or not above the row before)";
        } else {
            frequencies = default_sweep(filter);
        }
        const filter_design which = filter.design == filter_design::bandstop
                                        ? filter_design::bandstop
                                        : filter_design::bandpass;
        std::string error;
        if (!tools::write_whole_file(o.touchstone, touchstone(sheet, which, frequencies, note),
                                     error))
            return fail(err, error);
    }
    out.write(page.data(), std::streamsize(page.size()));
    out.flush();
    if (!out) return fail(err, "cannot write to standard output");
    return 0;
}

}  // namespace brantover::design
