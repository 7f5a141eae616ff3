// The command line of brantover-design.
#include <cmath>
#include <limits>

#include "design/design_tool.hpp"
#include "tools/tool_options.hpp"

namespace brantover::design {

namespace {

// Prefix of every usage message that `wrong` sends to `err`.
constexpr const char* tool = "brantover-design";

// Most frequencies one Touchstone file may hold.
constexpr double max_points = 10'000'000;

// The spellings of --response and --design, and what they name.
const std::vector<std::pair<std::string, response>> responses = {
    {"chebyshev", response::chebyshev},
    {"butterworth", response::butterworth},
    {"bessel", response::bessel},
    {"linear-phase", response::linear_phase}};
// For --design, `meaning` is only consulted when the option was given; without it `o.design` keeps
// the bandpass default of design_options.
const std::vector<std::pair<std::string, filter_design>> designs = {
    {"bandpass", filter_design::bandpass},
    {"bandstop", filter_design::bandstop},
    {"both", filter_design::both}};

// An option whose value is one of the words of `table`, in any case; a
// wrong word is named with the words allowed.
template <typename T>
CLI::Option* add_word_option(CLI::App& app, const std::string& name, std::string& word,
                             const std::vector<std::pair<std::string, T>>& table,
                             const std::string& description) {
    // `words` goes to the membership check, and `spellings` becomes the value shown in help. For
    // the designs table that value is "bandpass|bandstop|both".
    std::vector<std::string> words;
    std::string spellings;
    for (const auto& entry : table) {
        words.push_back(entry.first);
        spellings += (spellings.empty() ? "" : "|") + entry.first;
    }
    // As a transform, IsMember replaces a word matched regardless of case with the table's own
    // spelling, so `meaning` can compare exactly. Its own description is blanked because the type
    // name already lists the words.
    return app.add_option(name, word, description)
        ->transform(CLI::IsMember(words, CLI::ignore_case).description(""))
        ->type_name(spellings);
}

// Linear search of `table`. A word not found, such as the empty word of an option not given,
// yields the first entry (chebyshev or bandpass). Callers only rely on the result once the
// option's count shows it was given.
template <typename T>
T meaning(const std::vector<std::pair<std::string, T>>& table, const std::string& word) {
    for (const auto& entry : table)
        if (entry.first == word) return entry.second;
    return table.front().second;
}

// std::to_string prints six decimals. Trailing zeros and then a bare point are cut, so "2.500000"
// becomes "2.5" and "3.000000" becomes "3". Anything below a millionth prints as "0".
std::string text(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

// Checks run in order and only the first failure is reported. Each test is written as !(x > 0) so
// that NaN fails it as well.
bool check_filter(const filter_spec& f, std::string& error) {
    const int most = max_resonators(f.resp);
    if (f.n < 1 || f.n > most) {
        error = "the number of resonators must be 1 to " + std::to_string(most) + " for a " +
                response_option(f.resp) + " response, not " + std::to_string(f.n);
    } else if (!(f.f0 > 0.0) || !std::isfinite(f.f0)) {
        error = "Fo must be above 0 MHz, not " + text(f.f0);
    } else if (!(f.bw > 0.0) || !std::isfinite(f.bw)) {
        error = "BW must be above 0 MHz, not " + text(f.bw);
    } else if (!(f.bw < f.f0)) {
        error = "BW (" + text(f.bw) + " MHz) must be below Fo (" + text(f.f0) + " MHz)";
    } else if (f.resp == response::chebyshev && !(f.ripple > 0.0 && std::isfinite(f.ripple))) {
        error = "a Chebyshev ripple must be above 0 dB, not " + text(f.ripple);
    } else if (!(f.qu > 0.0)) {
        error = "the unloaded Q must be above 0, not " + text(f.qu);
    } else {
        return true;
    }
    return false;
}

// `o` is reset first, so nothing from an earlier call survives. CLI11 parses the options, and then
// the rules joining them are checked; each failure returns a usage status through `wrong`.
std::optional<int> parse_design_options(const std::vector<std::string>& args, design_options& o,
                                        std::ostream& out, std::ostream& err) {
    o = design_options{};
    CLI::App app{
        "Element values, coupled-resonator and bandstop design, tuning delays and a Touchstone\n"
        "file of the synthesized circuit for the filter of report K (counted from 1; default\n"
        "the last) of the storage file REPORT, or for a filter named by --response, --n, --f0\n"
        "and --bw.",
        tool};
    tools::prepare_tool_app(app);
    app.add_option("REPORT", o.report_file, "Storage file written by brantover");
    tools::add_report_option(app, "--report", o.report,
                             "Report of the file, counted from 1 (default: the last)");
    std::string response_word, design_word;
    auto* response_opt =
        add_word_option(app, "--response", response_word, responses, "Response of a named filter");
    int n = 0;
    double f0 = 0.0, bw = 0.0, ripple = 0.0, qu = 0.0;
    auto* n_opt = app.add_option("--n", n,
                                 "Number of resonators, 1 to 20 (10 for Bessel and "
                                 "linear phase)")
                      ->type_name("N");
    auto* f0_opt = app.add_option("--f0", f0, "Centre frequency, MHz")->type_name("MHZ");
    auto* bw_opt = app.add_option("--bw", bw, "Bandwidth, MHz")->type_name("MHZ");
    auto* ripple_opt =
        app.add_option("--ripple", ripple, "Passband ripple, dB (Chebyshev)")->type_name("DB");
    auto* qu_opt =
        app.add_option("--qu", qu, "Unloaded Q (default: lossless resonators)")->type_name("Q");
    auto* design_opt =
        add_word_option(app, "--design", design_word, designs, "Design to give (default bandpass)");
    app.add_flag("--csv", o.csv, "CSV rows quantity,i,j,value,unit instead of the text");
    app.add_option("--touchstone", o.touchstone, "Write the circuit's S-parameters to OUT.s2p")
        ->type_name("OUT.s2p");
    auto* start_opt = app.add_option("--start", o.start, "First frequency, MHz")->type_name("MHZ");
    auto* stop_opt = app.add_option("--stop", o.stop, "Last frequency, MHz")->type_name("MHZ");
    auto* step_opt = app.add_option("--step", o.step, "Frequency step, MHz")->type_name("MHZ");
    // A status here means help, version or a parse error has already been written, and it is
    // returned unchanged.
    if (const auto status = tools::parse_tool_args(app, args, out, err)) return status;

    const auto wrong = [&](const std::string& message) {
        return tools::usage_failure(err, tool, message);
    };
    // Counts, not values, show what was given, since a given value may equal the default (for
    // example --f0 0).
    o.named = response_opt->count() > 0;
    o.design_given = design_opt->count() > 0;
    const response resp = meaning(responses, response_word);
    if (o.design_given) o.design = meaning(designs, design_word);
    const CLI::Option* filter_opts[] = {n_opt, f0_opt, bw_opt, ripple_opt, qu_opt};
    // A filter comes either from a report or from --response with its values, never both.
    if (!o.report_file.empty()) {
        if (o.named) return wrong("give a report file or --response, not both");
        for (const CLI::Option* opt : filter_opts)
            if (opt->count() > 0)
                return wrong(opt->get_name() + " names a filter; the report gives its own");
    } else {
        if (!o.named) return wrong("no report file given, and no filter named by --response");
        // Only a given --report makes it nonzero, because 0 is the default meaning the last
        // report.
        if (o.report != 0) return wrong("--report chooses a report of a report file");
        for (const CLI::Option* opt : {n_opt, f0_opt, bw_opt})
            if (opt->count() == 0) return wrong("a named filter needs " + opt->get_name());
        if (resp == response::chebyshev && ripple_opt->count() == 0)
            return wrong("a Chebyshev filter needs --ripple");
        if (resp != response::chebyshev && ripple_opt->count() > 0)
            return wrong("--ripple applies to the Chebyshev response only");
        o.filter.resp = resp;
        o.filter.design = o.design;
        o.filter.n = n;
        o.filter.f0 = f0;
        o.filter.bw = bw;
        o.filter.ripple = ripple;
        // Infinity stands for lossless resonators when --qu is absent.
        o.filter.qu = qu_opt->count() > 0 ? qu : std::numeric_limits<double>::infinity();
        std::string error;
        // Checked here because check_filter accepts infinity, so an explicit --qu inf (or NaN, or
        // 0) is refused with the option's own name.
        if (qu_opt->count() > 0 && !(qu > 0.0 && std::isfinite(qu)))
            return wrong("--qu must be above 0, not " + text(qu));
        if (!check_filter(o.filter, error)) return wrong(error);
    }

    // Either all three sweep options or none. One or two of them is an error.
    const std::size_t sweep = start_opt->count() + stop_opt->count() + step_opt->count();
    if (sweep != 0 && sweep != 3) return wrong("--start, --stop and --step go together");
    o.sweep_given = sweep == 3;
    if (o.sweep_given) {
        if (o.touchstone.empty()) return wrong("--start, --stop and --step are for --touchstone");
        if (!(o.start > 0.0) || !std::isfinite(o.start))
            return wrong("--start must be above 0 MHz, not " + text(o.start));
        if (!(o.stop >= o.start) || !std::isfinite(o.stop))
            return wrong("--stop must not be below --start");
        if (!(o.step > 0.0) || !std::isfinite(o.step))
            return wrong("--step must be above 0 MHz, not " + text(o.step));
        // The number of points is (stop - start)/step + 1. For example, start 1, stop 100 and step
        // 0.001 give 99001 points, well under the limit.
        if ((o.stop - o.start) / o.step + 1.0 > max_points)
            return wrong("--start, --stop and --step give more than 10000000 frequencies");
    }
    // This only catches an explicit --design both. A report whose own design is both is refused in
    // from_report.
    if (!o.touchstone.empty() && o.design_given && o.design == filter_design::both)
        return wrong("a Touchstone file holds one circuit: --design bandpass or bandstop");
    return std::nullopt;
}

}  // namespace brantover::design
