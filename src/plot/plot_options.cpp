// The command line of brantover-plot.
#include <algorithm>
#include <cctype>
#include <charconv>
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

// "K,L,..." into report numbers; false when it is no such list.
bool report_list(const std::string& text, std::vector<long>& numbers) {
    numbers.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        std::string error;
        const long n =
            tools::parse_report_number(std::string_view(text).substr(start, end - start), error);
        if (n == 0) return false;
        numbers.push_back(n);
        if (end == text.size()) return true;
        start = end + 1;
    }
}

}  // namespace

std::optional<int> parse_options(const std::vector<std::string>& args, plot_options& options,
                                 std::ostream& out, std::ostream& err) {
    options = plot_options{};
    CLI::App app{
        "Draws report K (counted from 1; default the last) of the storage file REPORT\n"
        "with gnuplot, into OUT or, without -o, into REPORT's name ending in .svg;\n"
        "with --csv writes its table as CSV to standard output. With --compare, draws\n"
        "the reports K,L,... (all without a list) on the same panels, or writes them\n"
        "as one CSV with a first column naming each row's report.",
        "brantover-plot"};
    tools::prepare_tool_app(app);
    app.add_option("REPORT", options.report_file, "Storage file written by brantover");
    app.add_option("-o", options.output, "Picture file, OUT.svg or OUT.png")->type_name("OUT");
    tools::add_report_option(app, "--report", options.report,
                             "Report of the file, counted from 1 (default: the last)");
    app.add_flag("--csv", options.csv, "Write the table as CSV to standard output");
    std::string list;
    CLI::Option* compare =
        app.add_option("--compare", list, "Compare reports K,L,... of the file (default: all)")
            ->expected(0, 1)
            ->type_name("[K,L,...]");
    if (const auto status = tools::parse_tool_args(app, args, out, err)) return status;

    const auto wrong = [&](const std::string& message) {
        return tools::usage_failure(err, "brantover-plot", message);
    };
    options.compare = compare->count() > 0;
    if (options.compare && !list.empty() && !report_list(list, options.compared)) {
        // "--compare REPORT": the list left out, the file name taken for it.
        if (!options.report_file.empty())
            return wrong("--compare needs report numbers such as 1,3, not '" + list + "'");
        options.report_file = list;
    }
    for (std::size_t k = 0; k < options.compared.size(); ++k)
        for (std::size_t j = 0; j < k; ++j)
            if (options.compared[j] == options.compared[k])
                return wrong("--compare names report " + std::to_string(options.compared[k]) +
                             " twice");
    if (options.compare && options.report != 0)
        return wrong("--report picks one report; --compare names the reports to compare");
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
