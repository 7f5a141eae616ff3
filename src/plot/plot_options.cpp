// The command line of brantover-plot.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

#include "plot/plot_tool.hpp"
#include "tools/tool_options.hpp"
#include "tools/touchstone_words.hpp"

namespace brantover::plot {

namespace {

// Lowercases byte by byte through unsigned char, because std::tolower on a negative char is
// undefined; only ASCII letters change.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The picture of `report_file` when no -o is given: same name, ending .svg.
std::string default_output(const std::string& report_file) {
    std::filesystem::path p(report_file);
    p.replace_extension(".svg");
    // replace_extension leaves a name already ending in .svg unchanged, e.g. "x.svg", so ".svg" is
    // appended to give "x.svg.svg" and the picture never takes the input's own name.
    if (p == std::filesystem::path(report_file)) p += ".svg";
    return p.string();
}

// "K,L,..." into report numbers; false when it is no such list.
bool report_list(const std::string& text, std::vector<long>& numbers) {
    // Each piece between commas must parse as a report number, and a result of 0 counts as
    // failure. So "1,,3", "1," and "1,x" all return false. numbers may still hold the pieces
    // parsed before the failing one.
    numbers.clear();
    std::size_t start = 0;
    for (;;) {
        // find returns npos after the last comma, and min turns that into the text's end, so the
        // last piece is read like the others.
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

// "a.s2p,b.s2p" into names; false for an empty name.
bool file_list(const std::string& text, std::vector<std::string>& names) {
    // names is not cleared, so each --overlay occurrence adds its files to the same list. An empty
    // piece, as in "a.s2p,,b.s2p" or a trailing comma, fails.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        if (end == start) return false;
        names.push_back(text.substr(start, end - start));
        if (end == text.size()) return true;
        start = end + 1;
    }
}

}  // namespace

// The extension is compared in lower case, so "A.S2P" also counts. The file's contents are never
// read.
bool is_touchstone_name(const std::string& name) {
    const std::string ext = lower(std::filesystem::path(name).extension().string());
    return ext == ".s1p" || ext == ".s2p" || ext == ".ts";
}

// The returned value is an exit status to stop with, either from the parser's own handling or from
// a usage error; std::nullopt means options are complete and the program should go on.
std::optional<int> parse_options(const std::vector<std::string>& args, plot_options& options,
                                 std::ostream& out, std::ostream& err) {
    // The reset gives every field its default, which the checks below rely on: report 0 and f0 0.0
    // are read as "not given".
    options = plot_options{};
    CLI::App app{
        "Draws report K (counted from 1; default the last) of the storage file REPORT\n"
        "with gnuplot, into OUT or, without -o, into REPORT's name ending in .svg;\n"
        "with --csv writes its table as CSV to standard output. With --compare, draws\n"
        "the reports K,L,... (all without a list) on the same panels, or writes them\n"
        "as one CSV with a first column naming each row's report. --overlay draws\n"
        "Touchstone files (.s1p, .s2p, .ts) on the same panels; a Touchstone file in\n"
        "place of REPORT is drawn alone.",
        "brantover-plot"};
    tools::prepare_tool_app(app);
    app.add_option("REPORT", options.report_file,
                   "Storage file written by brantover, or a Touchstone file");
    app.add_option("-o", options.output, "Picture file, OUT.svg or OUT.png")->type_name("OUT");
    tools::add_report_option(app, "--report", options.report,
                             "Report of the file, counted from 1 (default: the last)");
    app.add_flag("--csv", options.csv, "Write the table as CSV to standard output");
    std::string list;
    CLI::Option* compare =
        app.add_option("--compare", list, "Compare reports K,L,... of the file (default: all)")
            ->expected(0, 1)
            ->type_name("[K,L,...]");
    std::vector<std::string> overlay_lists;
    app.add_option("--overlay", overlay_lists,
                   "Draw the Touchstone files FILE,... on the same panels")
        ->type_name("FILE[,FILE...]")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // These are kept as text and parsed after the parser runs, so a bad value gets this tool's own
    // message.
    std::string f0_text, aperture_text;
    app.add_option("--f0", f0_text,
                   "Fo of the Touchstone files, MHz: their phase reads 0 there, and F/Fo is "
                   "taken against it (default: the report's Fo)")
        ->type_name("MHZ");
    app.add_flag("--normalized", options.normalized, "Draw the frequency axis as F/Fo");
    app.add_option("--aperture", aperture_text,
                   "Time delay of a Touchstone file from the phase K points either side "
                   "(default 1)")
        ->type_name("K");
    std::vector<std::string> range_texts;
    app.add_option("--range", range_texts,
                   "The y range of a panel (" + panel_names() +
                       "), once for each panel; values beyond it are drawn at its edge")
        ->type_name("PANEL=LOW,HIGH")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    if (const auto status = tools::parse_tool_args(app, args, out, err)) return status;

    const auto wrong = [&](const std::string& message) {
        return tools::usage_failure(err, "brantover-plot", message);
    };
    // A count above zero with an empty list means compare every report, since compared stays
    // empty.
    options.compare = compare->count() > 0;
    // When the word after --compare is no list, it is taken as the file name, e.g. "--compare
    // run.dat". This only works while no REPORT was given separately.
    if (options.compare && !list.empty() && !report_list(list, options.compared)) {
        // "--compare REPORT": the list left out, the file name taken for it.
        if (!options.report_file.empty())
            return wrong("--compare needs report numbers such as 1,3, not '" + list + "'");
        options.report_file = list;
    }
    // Pairwise check: for "1,3,1" the third entry matches the first, and the tool reports "names
    // report 1 twice".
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
    for (const std::string& names : overlay_lists)
        if (!file_list(names, options.overlays))
            return wrong("--overlay needs Touchstone file names such as a.s2p,b.s2p, not '" +
                         names + "'");
    // f0 stays 0.0 unless a value strictly above zero parses. The NaN-rejecting form !(x > 0)
    // catches a NaN value as well.
    if (!f0_text.empty()) {
        const auto f0 = tools::decimal_real(f0_text);
        if (!f0 || !(*f0 > 0.0))
            return wrong("--f0 needs a frequency above 0 in MHz, not '" + f0_text + "'");
        options.f0 = *f0;
    }
    if (!aperture_text.empty()) {
        const auto k = tools::decimal_whole(aperture_text);
        if (!k || *k < 1 || *k > most_aperture)
            return wrong("--aperture needs a whole number of points from 1 to " +
                         std::to_string(most_aperture) + ", not '" + aperture_text + "'");
        options.aperture = *k;
    }
    for (const std::string& text : range_texts) {
        panel_range range;
        std::string error;
        if (!parse_range(text, range, error)) return wrong(error);
        // Each panel may get only one --range; the role parsed from the text is matched against
        // those already kept.
        for (const panel_range& earlier : options.ranges)
            if (earlier.role == range.role)
                return wrong("--range gives the " + std::string(panel_name(range.role)) +
                             " panel twice");
        options.ranges.push_back(range);
    }
    // Whether the input is a Touchstone file is decided by its name alone. The checks after this
    // line depend on that result.
    options.touchstone = is_touchstone_name(options.report_file);
    const std::string& file = options.report_file;
    // A Touchstone file of more ports is not a storage file either: say what it is.
    if (const long ports = tools::touchstone_words::ports_by_name(file);
        !options.touchstone && ports > 2)
        return wrong("'" + file + "' is a Touchstone file of " + std::to_string(ports) +
                     " ports, by its name: brantover-plot draws a storage file written by "
                     "brantover, and one- and two-port Touchstone files (.s1p, .s2p, .ts) "
                     "alone or with --overlay");
    if (options.touchstone && options.compare)
        return wrong("--compare compares the reports of a storage file, and '" + file +
                     "' is a Touchstone file");
    if (options.touchstone && options.report != 0)
        return wrong("--report picks a report of a storage file, and '" + file +
                     "' is a Touchstone file");
    if (options.csv && options.touchstone)
        return wrong("--csv writes the table of a stored report, and '" + file +
                     "' is a Touchstone file");
    if (options.csv && !options.ranges.empty())
        return wrong("--csv writes a report's table; --range sets a panel of its picture");
    if (options.csv && !options.overlays.empty())
        return wrong(
            "--csv writes a report's table; --overlay draws Touchstone files on its "
            "picture");
    // f0 is still 0.0 only when no --f0 was given, because any given value had to be above zero.
    if (options.normalized && options.touchstone && options.f0 == 0.0)
        return wrong(
            "--normalized needs --f0 to draw Touchstone files without a report "
            "against F/Fo");

    // CSV goes to standard output, so neither the output name nor the format is needed.
    if (options.csv) return std::nullopt;
    if (options.output.empty()) options.output = default_output(options.report_file);
    // A default name always ends in .svg, so only a name given with -o can reach the error branch.
    // ".PNG" is accepted because the extension is lowercased.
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
