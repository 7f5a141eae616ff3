// The command line of brantover-plot.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "plot/plot_tool.hpp"
#include "tools/tool_options.hpp"

namespace brantover::plot {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The picture of `report_file` when no -o is given: same name, ending .svg.
std::string default_output(const std::string& report_file) {
    std::filesystem::path p(report_file);
    p.replace_extension(".svg");
    if (p == std::filesystem::path(report_file)) p += ".svg";
    return p.string();
}

}  // namespace

std::optional<int> parse_options(const std::vector<std::string>& args, plot_options& options,
                                 std::ostream& out, std::ostream& err) {
    options = plot_options{};
    CLI::App app{
        "Draws report K (counted from 1; default the last) of the storage file REPORT\n"
        "with gnuplot, into OUT or, without -o, into REPORT's name ending in .svg;\n"
        "with --csv writes its table as CSV to standard output.",
        "brantover-plot"};
    tools::prepare_tool_app(app);
    app.add_option("REPORT", options.report_file, "Storage file written by brantover");
    app.add_option("-o", options.output, "Picture file, OUT.svg or OUT.png")->type_name("OUT");
    tools::add_report_option(app, "--report", options.report,
                             "Report of the file, counted from 1 (default: the last)");
    app.add_flag("--csv", options.csv, "Write the table as CSV to standard output");
    if (const auto status = tools::parse_tool_args(app, args, out, err)) return status;

    const auto wrong = [&](const std::string& message) {
        return tools::usage_failure(err, "brantover-plot", message);
    };
    if (options.report_file.empty()) return wrong("no report file given");
    if (options.csv && !options.output.empty())
        return wrong("--csv writes to standard output; -o names a picture file");

    if (options.csv) return std::nullopt;
    if (options.output.empty()) options.output = default_output(options.report_file);
    const std::string ext = lower(std::filesystem::path(options.output).extension().string());
    if (ext == ".svg") {
        options.format = picture_format::svg;
    } else if (ext == ".png") {
        options.format = picture_format::png;
    } else {
        return wrong("the picture file must end in .svg or .png, not '" + options.output + "'");
    }
    return std::nullopt;
}

}  // namespace brantover::plot
