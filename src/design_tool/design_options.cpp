// The command line of brantover-design.
#include <algorithm>
#include <cmath>
#include <limits>

#include "design_tool/design_tool.hpp"
#include "design_tool/option_groups.hpp"
#include "design_tool/option_readers.hpp"
#include "design_tool/realization_options.hpp"
#include "shared/filter_kinds.hpp"
#include "tools/tool_options.hpp"

namespace brantover::design_tool {

namespace {

// Reads and checks the brantover-design command line into design_options. parse_design_options
// resets the options, builds a CLI app whose option groups write either straight into
// design_options or into a design_command that keeps raw words, numbers and option handles, and
// then parses. read_command turns the words into codes and runs the refusals in a fixed order: the
// filter's source, the sweep's completeness, empty file names, the needs of each group, the named
// filter's values, the sweep's range, and the conflicts between options. The first refusal becomes
// a usage failure. check_filter checks a filter's values either under option names or under
// descriptive ones, and the ripple and return-loss maps convert between the two ways of giving a
// Chebyshev passband.
constexpr const char* tool = "brantover-design";

// The spellings of --response, --design and --lines, and what they name.
template <typename Kind, std::size_t N>
auto option_words(const std::array<Kind, N>& kinds) {
    // Pairs each kind's option spelling with its code, in the order of the given array, so that
    // meaning can map a word given on the command line back to a code.
    std::vector<std::pair<std::string, decltype(Kind::code)>> words;
    for (const Kind& k : kinds) words.emplace_back(k.option, k.code);
    return words;
}
// Built during static initialization from responses and designs, so those arrays must already be
// initialized when these are built.
const auto response_words = option_words(responses);
const auto design_words = option_words(designs);
const std::vector<std::pair<std::string, bandstop_lines>> line_models = {
    {"ideal", bandstop_lines::ideal_inverters}, {"quarter-wave", bandstop_lines::quarter_wave}};
const std::vector<std::pair<std::string, crosscoupled::topology>> topologies = {
    {"folded", crosscoupled::topology::folded},
    {"transversal", crosscoupled::topology::transversal}};

// Is v in [low, high]? False for not-a-number.
bool within(double v, double low, double high) { return v >= low && v <= high; }

// --band LOW,HIGH: two decimal frequencies in MHz, the lower first.
CLI::Option* add_band_option(CLI::App& app, design_options& o) {
    // The text splits at the first comma: "900,1100" gives 900 to 1100 MHz. With no comma, substr
    // takes the whole text as LOW and HIGH is left empty, so the option is refused.
    return app
        .add_option_function<std::string>(
            "--band",
            [&o](const std::string& text) {
                const std::size_t comma = text.find(',');
                const auto low = tools::decimal_real(text.substr(0, comma));
                const auto high = comma == std::string::npos
                                      ? std::nullopt
                                      : tools::decimal_real(text.substr(comma + 1));
                if (!low || !high)
                    throw CLI::ValidationError(
                        "--band needs two frequencies in MHz, LOW,HIGH, "
                        "not '" +
                        text + "'");
                // Written as negations so that a not-a-number also fails. "1100,900" is refused
                // here because HIGH must be strictly above LOW.
                if (!(*low > 0.0) || !(*high > *low))
                    throw CLI::ValidationError(
                        "--band needs a low frequency above 0 and a high one above it, not '" +
                        text + "'");
                o.band_low = *low;
                o.band_high = *high;
            },
            "Band of the fit, MHz (default Fo -+ 1.5 BW)")
        ->type_name("MHZ,MHZ");
}

// --zeros F1,F2,...: decimal frequencies in MHz.
CLI::Option* add_zeros_option(CLI::App& app, design_options& o) {
    return app
        .add_option_function<std::string>(
            "--zeros",
            [&o](const std::string& text) {
                // Cleared first, so the list holds only this option's values.
                o.zeros.clear();
                std::size_t from = 0;
                while (true) {
                    const std::size_t comma = text.find(',', from);
                    // On the last piece comma is npos, so comma - from wraps around, and substr
                    // clamps the length to the rest of the text. For "1900,2100" the pieces are
                    // "1900" and then "2100".
                    const auto z = tools::decimal_real(text.substr(from, comma - from));
                    if (!z)
                        throw CLI::ValidationError(
                            "--zeros needs frequencies in MHz separated by commas, not '" + text +
                            "'");
                    o.zeros.push_back(*z);
                    if (comma == std::string::npos) break;
                    from = comma + 1;
                }
            },
            "Transmission zeros of a Chebyshev filter, MHz: the filter as a coupling matrix")
        ->type_name("MHZ[,MHZ...]");
}

// What goes with a coupling matrix (--zeros, --topology) and what does not.
std::optional<std::string> matrix_conflict(const design_options& o, const std::string& word) {
    // Applies only when --zeros or --topology asked for a coupling matrix. The checks run in
    // order, and the first one that fails gives the message.
    if (!o.coupling_matrix) return std::nullopt;
    if (o.design_given && o.design != filter_design::bandpass)
        return word + " designs a bandpass filter as a coupling matrix, not --design " +
               design_option(o.design);
    if (o.realization)
        return "--realize builds an in-line filter; " + word +
               " gives the filter as its coupling matrix";
    // Only a named filter's response is checked here; a report's response is not known while the
    // command line is read.
    if (o.named && !kind_of(o.filter.resp).equal_ripple)
        return word + " is for a Chebyshev response, not --response " +
               response_option(o.filter.resp);
    return std::nullopt;
}

// What goes with --fit and what does not: its output is the fitted model at
// the measured frequencies, of the bandpass design.
std::optional<std::string> fit_conflict(const design_options& o) {
    // Without --fit nothing here applies. Otherwise the fitted model is bandpass, so the
    // bandstop-only and sweep options are refused.
    if (o.fit.empty()) return std::nullopt;
    if (o.design_given && o.design == filter_design::bandstop)
        return "--fit fits the coupled-resonator bandpass design, not --design bandstop";
    if (o.lines_given) return "--lines is for the bandstop circuit, not for --fit";
    if (o.sweep_given)
        return "--start, --stop and --step are for the designed circuit; with --fit the "
               "Touchstone file holds the measured frequencies";
    return std::nullopt;
}

// A limit as the help gives it: 0.46, 36.38.
std::string rounded_text(double v) { return shortest_text(std::round(v * 100.0) / 100.0); }

// The command line as read, before it is checked: the values that are not
// design_options' yet, and each option, to ask whether it was given.
struct design_command {
    // Filter
    CLI::Option *report = nullptr, *response = nullptr, *n = nullptr, *f0 = nullptr, *bw = nullptr,
                *ripple = nullptr, *return_loss = nullptr, *qu = nullptr, *design = nullptr;
    // Words held until read_command maps them to codes with meaning, once parsing has succeeded.
    std::string response_word, design_word;
    // Held here, not in o.filter, until read_named_filter moves them in after source_refusal has
    // allowed them.
    int n_value = 0;
    double f0_value = 0.0, bw_value = 0.0, ripple_value = 0.0, return_loss_value = 0.0,
           qu_value = 0.0;
    // Outputs
    CLI::Option *touchstone = nullptr, *lines = nullptr, *start = nullptr, *stop = nullptr,
                *step = nullptr;
    std::string lines_word;
    // Realization and Full wave
    realization_command realization;
    // Fit
    CLI::Option *fit = nullptr, *band = nullptr;
    // Transmission zeros
    CLI::Option *zeros = nullptr, *topology = nullptr;
    std::string topology_word;
};

// The groups, each added after the one before it in the help; a heading
// says what its options need, as design_needs refuses them.
void add_filter_options(CLI::App& app, design_options& o, design_command& c) {
    // The heading's needs are enforced by source_refusal, not by CLI.
    CLI::App& g =
        add_option_group(app, "Filter", "needs REPORT, or --response with --n, --f0 and --bw");
    // Writes into o.report_file directly. An empty name means no report was given, and the later
    // checks test it that way.
    g.add_option("REPORT", o.report_file, "Storage file written by brantover")->type_name("");
    c.report = tools::add_report_option(
        g, "--report", o.report,
        "Report of the file, counted from 1 (default: the last); needs REPORT");
    c.response = add_word_option(g, "--response", c.response_word, response_words,
                                 "Response of a named filter");
    c.n = add_whole_option(g, "--n", c.n_value,
                           "Number of resonators, 1 to 20 (10 for Bessel and linear phase)");
    c.f0 = add_real_option(g, "--f0", c.f0_value, "Centre frequency, 0.001 to 1e7 MHz", "MHZ");
    c.bw = add_real_option(g, "--bw", c.bw_value, "Bandwidth, 1e-06 Fo to below Fo, MHz", "MHZ");
    c.ripple = add_real_option(g, "--ripple", c.ripple_value,
                               "Passband ripple, 0.001 to 10 dB; needs --response chebyshev", "DB");
    c.return_loss = add_real_option(
        g, "--return-loss", c.return_loss_value,
        "Passband return loss in place of --ripple: 0.46 to 36.38 dB, with --zeros or --topology "
        "3 to 40 dB; needs --response chebyshev",
        "DB");
    c.qu = add_real_option(g, "--qu", c.qu_value,
                           "Unloaded Q, 0.1 or more (default: lossless resonators)", "Q");
    c.design = add_word_option(g, "--design", c.design_word, design_words,
                               "Design to give (default bandpass)");
}

void add_output_options(CLI::App& app, design_options& o, design_command& c) {
    // The options of this group that need --touchstone are listed in design_needs.
    CLI::App& g =
        add_option_group(app, "Outputs", "--lines, --start, --stop and --step need --touchstone");
    g.add_flag("--csv", o.csv, "CSV rows quantity,i,j,value,unit instead of the text");
    c.touchstone =
        g.add_option("--touchstone", o.touchstone, "Write the circuit's S-parameters to OUT.s2p")
            ->type_name("OUT.s2p");
    c.lines = add_word_option(
        g, "--lines", c.lines_word, line_models,
        "Bandstop Touchstone: branches joined by ideal inverters (default) or quarter-wave lines; "
        "needs a bandstop design");
    // --start, --stop and --step write into o directly. read_command accepts all three or none,
    // and sweep_refusal checks their values.
    c.start = add_real_option(g, "--start", o.start, "First frequency of the Touchstone file, MHz",
                              "MHZ");
    c.stop = add_real_option(g, "--stop", o.stop, "Last frequency, MHz", "MHZ");
    c.step = add_real_option(g, "--step", o.step, "Frequency step, MHz", "MHZ");
}

void add_fit_options(CLI::App& app, design_options& o, design_command& c) {
    CLI::App& g = add_option_group(app, "Fit", "needs a bandpass filter; --band needs --fit");
    c.fit = g.add_option("--fit", o.fit,
                         "Fit the design (with --realize, the realized structure) to the "
                         "measured two-port: which element or screw to turn, and how far")
                ->type_name("MEASURED.s2p");
    c.band = add_band_option(g, o);
}

void add_zeros_options(CLI::App& app, design_options& o, design_command& c) {
    CLI::App& g = add_option_group(app, "Transmission zeros",
                                   "needs a Chebyshev bandpass filter, not --realize");
    c.zeros = add_zeros_option(g, o);
    c.topology = add_word_option(g, "--topology", c.topology_word, topologies,
                                 "Form of the coupling matrix (default folded); alone, the "
                                 "in-line Chebyshev filter's");
}

// The options that would do nothing without another, group by group as the
// help shows them.
std::vector<option_need> design_needs(const design_options& o, const design_command& c) {
    const bool chebyshev = kind_of(o.filter.resp).equal_ripple;
    const std::string resp = response_option(o.filter.resp);
    const bool touchstone = !o.touchstone.empty();
    // Each entry names an option, what it needs, whether that need is met, and why. Only --start
    // stands for the sweep, because read_command has already required the three options to come
    // together.
    std::vector<option_need> needs = {
        {c.report, "a REPORT file", !o.report_file.empty(), "it chooses a report of the file"},
        {c.ripple, "--response chebyshev", !o.named || chebyshev,
         "a " + resp + " response has no passband ripple"},
        {c.return_loss, "--response chebyshev", !o.named || chebyshev,
         "it stands for the passband ripple, and a " + resp + " response has none"},
        {c.lines, "--touchstone", touchstone,
         "it is the model of the bandstop circuit in the file"},
        {c.lines, "--design bandstop",
         !o.report_file.empty() || (o.design_given && o.design == filter_design::bandstop),
         "it is the model of the bandstop circuit"},
        {c.start, "--touchstone", touchstone,
         "--start, --stop and --step are the file's frequencies"},
    };
    // The realization group's needs depend on whether --fit was given.
    for (option_need& need : realization_needs(c.realization, !o.fit.empty()))
        needs.push_back(std::move(need));
    // Added after the realization needs, following the order in which the groups are shown.
    needs.push_back({c.band, "--fit", !o.fit.empty(), "it is the band of the fit"});
    return needs;
}

// Where the filter comes from, a report or the options that name one, and
// what must come with it.
std::optional<std::string> source_refusal(const design_options& o, const design_command& c) {
    // A report supplies the whole filter, so every option that names a filter is refused alongside
    // it, --qu included.
    if (!o.report_file.empty()) {
        if (o.named) return "give a report file or --response, not both";
        for (const CLI::Option* opt : {c.n, c.f0, c.bw, c.ripple, c.return_loss, c.qu})
            if (opt->count() > 0)
                return opt->get_name() + " names a filter; the report gives its own";
        return std::nullopt;
    }
    // Without a report, --response must be given, together with --n, --f0 and --bw.
    if (!o.named) return "no report file given, and no filter named by --response";
    for (const CLI::Option* opt : {c.n, c.f0, c.bw})
        if (opt->count() == 0) return "a named filter needs " + opt->get_name();
    // A Chebyshev filter takes its passband from exactly one of --ripple or --return-loss.
    if (kind_of(o.filter.resp).equal_ripple && c.ripple->count() == 0 &&
        c.return_loss->count() == 0)
        return "a Chebyshev filter needs --ripple or --return-loss";
    if (c.return_loss->count() > 0 && c.ripple->count() > 0)
        return "give --ripple or --return-loss, not both";
    return std::nullopt;
}

// A named filter's values, into o.filter and o.return_loss.
std::optional<std::string> read_named_filter(design_options& o, const design_command& c) {
    // Starts from --ripple. When --return-loss is given, it replaces the ripple below.
    double ripple = c.ripple_value;
    const double return_loss = c.return_loss_value;
    if (o.return_loss_given) {
        // The in-line design takes the ripples of limits; a coupling matrix
        // the return losses of its synthesis.
        using namespace crosscoupled;
        // The in-line range runs from the return loss of the largest ripple to that of the
        // smallest, because more ripple means less return loss. A coupling matrix uses its
        // synthesis limits instead.
        const double low =
            o.coupling_matrix ? least_return_loss_db : return_loss_of_ripple(limits::most_ripple);
        const double high =
            o.coupling_matrix ? most_return_loss_db : return_loss_of_ripple(limits::least_ripple);
        if (!within(return_loss, low, high))
            return "--return-loss must be from " + rounded_text(low) + " to " + rounded_text(high) +
                   " dB" + (o.coupling_matrix ? "" : " (with --zeros or --topology 3 to 40)") +
                   ", not " + shortest_text(return_loss);
        // For example, 16.43 dB of return loss gives back a ripple of 0.1 dB.
        ripple = ripple_of_return_loss(return_loss);
    }
    o.filter.design = o.design;
    o.filter.n = c.n_value;
    o.filter.f0 = c.f0_value;
    o.filter.bw = c.bw_value;
    o.filter.ripple = ripple;
    // Infinity stands for lossless resonators. check_filter accepts it, since infinity is at least
    // least_q.
    o.filter.qu = c.qu->count() > 0 ? c.qu_value : std::numeric_limits<double>::infinity();
    // A coupling matrix's return loss is checked with its zeros: its ripple
    // may be below the in-line design's least.
    filter_spec checked = o.filter;
    if (o.coupling_matrix && o.return_loss_given)
        checked.ripple = std::max(checked.ripple, limits::least_ripple);
    std::string error;
    // The true argument makes the messages name the options, such as --n and --f0.
    if (!check_filter(checked, error, true)) return error;
    // The return loss is kept either as given or derived from the checked ripple.
    o.return_loss = o.return_loss_given ? return_loss : return_loss_of_ripple(o.filter.ripple);
    return std::nullopt;
}

// --start, --stop and --step.
std::optional<std::string> sweep_refusal(const design_options& o) {
    using namespace limits;
    const std::string range = " MHz, not ";
    // within refuses a not-a-number --start as well.
    if (!within(o.start, lowest_mhz, highest_mhz))
        return "--start must be from " + shortest_text(lowest_mhz) + " to " +
               shortest_text(highest_mhz) + range + shortest_text(o.start);
    if (!within(o.stop, o.start, highest_mhz))
        return "--stop must be from --start (" + shortest_text(o.start) + ") to " +
               shortest_text(highest_mhz) + range + shortest_text(o.stop);
    // Frequencies start + k step are each within a few units in the last
    // place of --stop: a step above four of them gives frequencies that rise
    // strictly, and so are written apart.
    const double resolution = o.stop * 0x1p-50;
    // The negation also refuses a zero, negative or not-a-number step, so the division below never
    // divides by zero.
    if (!(o.step >= resolution))
        return "--step must be at least " + shortest_text(resolution) +
               " MHz (the resolution of frequencies up to --stop), not " + shortest_text(o.step);
    // The count is computed in double so a huge range cannot overflow an integer. For example, 100
    // to 200 MHz in steps of 0.5 gives 201 frequencies.
    if ((o.stop - o.start) / o.step + 1.0 > double(most_points))
        return "--start, --stop and --step give more than " + std::to_string(most_points) +
               " frequencies";
    return std::nullopt;
}

// The parsed command line checked into `o`, or the first refusal.
std::optional<std::string> read_command(const design_command& c, design_options& o) {
    // Codes and flags are set first because every later check reads o.named, o.design, o.lines and
    // o.coupling_matrix.
    o.named = c.response->count() > 0;
    if (o.named) o.filter.resp = meaning(response_words, c.response_word);
    o.design_given = c.design->count() > 0;
    if (o.design_given) o.design = meaning(design_words, c.design_word);
    o.lines_given = c.lines->count() > 0;
    if (o.lines_given) o.lines = meaning(line_models, c.lines_word);
    o.coupling_matrix = c.zeros->count() > 0 || c.topology->count() > 0;
    if (c.topology->count() > 0) o.topology = meaning(topologies, c.topology_word);
    o.return_loss_given = c.return_loss->count() > 0;

    // The source is settled before the needs and values, which assume that a report or a complete
    // named filter was given.
    if (const auto refusal = source_refusal(o, c)) return refusal;
    const std::size_t sweep = c.start->count() + c.stop->count() + c.step->count();
    // Accepts all three sweep options or none of them.
    if (sweep != 0 && sweep != 3) return "--start, --stop and --step go together";
    o.sweep_given = sweep == 3;
    // An empty name would leave the file out without a word.
    if (c.touchstone->count() > 0 && o.touchstone.empty()) return "--touchstone needs a file name";
    if (c.fit->count() > 0 && o.fit.empty()) return "--fit needs a file name";
    // The group-by-group needs are checked before any values, so an option given without its
    // companion is refused whatever its value.
    if (const auto refusal = unmet_need(design_needs(o, c))) return refusal;

    // Only a named filter's values are moved into o.filter and checked here.
    if (o.report_file.empty())  // a report's values are checked as it is read
        if (const auto refusal = read_named_filter(o, c)) return refusal;
    if (o.sweep_given)
        if (const auto refusal = sweep_refusal(o)) return refusal;
    // With --fit the output is the fitted bandpass model, so --design both is let through here;
    // fit_conflict handles --design bandstop.
    if (!o.touchstone.empty() && o.design_given && o.design == filter_design::both && o.fit.empty())
        return "a Touchstone file holds one circuit: --design bandpass or bandstop";
    if (const auto conflict = fit_conflict(o)) return conflict;
    std::string error;
    if (!read_realization_options(c.realization, o.realization, error)) return error;
    if (!read_fit_theta0(c.realization, o.fit_theta0, error)) return error;
    // The message names --zeros if it was given, otherwise --topology.
    if (const auto conflict = matrix_conflict(o, c.zeros->count() > 0 ? "--zeros" : "--topology"))
        return conflict;
    if (o.realization && o.design_given && o.design != filter_design::bandpass)
        return std::string("--realize is for a bandpass filter, not --design ") +
               design_option(o.design);
    // Each Touchstone file is written from one model, so a file that would need two is refused.
    if (o.realization && !o.fit.empty() && !o.touchstone.empty())
        return "a Touchstone file holds one model: the fitted one (--fit) or the realized "
               "structure (--realize), not both";
    return std::nullopt;
}

}  // namespace

// At a ripple peak |S21|^2 = 10^(-ripple/10), and |S11|^2 is the rest of the power. For example,
// 0.1 dB of ripple gives |S11|^2 = 0.0228, a return loss of 16.43 dB. A ripple of 0 gives
// log10(0), an infinite return loss.
double return_loss_of_ripple(double ripple_db) {
    return -10.0 * std::log10(1.0 - std::pow(10.0, -ripple_db / 10.0));
}

// The same map: with |S11|^2 + |S21|^2 = 1 it is its own inverse.
double ripple_of_return_loss(double return_loss_db) {
    return return_loss_of_ripple(return_loss_db);
}

// Checks the values in a fixed order and writes only the first failure into error. With options
// false, the messages use descriptive names, such as Fo and BW, in place of option names.
bool check_filter(const filter_spec& f, std::string& error, bool options) {
    using namespace limits;
    // Picks the option spelling or the descriptive name, depending on options.
    const auto name = [options](const char* option, const char* shown) {
        return std::string(options ? option : shown);
    };
    // The largest number of resonators depends on the response kind.
    const int most = kind_of(f.resp).max_n;
    const std::string mhz = " MHz, not ";
    if (f.n < 1 || f.n > most) {
        error = name("--n", "the number of resonators") + " must be 1 to " + std::to_string(most) +
                " for a " + response_option(f.resp) + " response, not " + std::to_string(f.n);
    } else if (!within(f.f0, lowest_mhz, highest_mhz)) {
        error = name("--f0", "Fo") + " must be from " + shortest_text(lowest_mhz) + " to " +
                shortest_text(highest_mhz) + mhz + shortest_text(f.f0);
    } else if (!within(f.bw, narrowest * f.f0, f.f0) || f.bw == f.f0) {
        // Reached when BW is outside narrowest times Fo up to Fo, or equal to Fo, which makes the
        // upper bound open. For Fo of 1000 MHz, BW must be below 1000.
        error = name("--bw", "BW") + " must be from " + shortest_text(narrowest) +
                " Fo to below Fo (" + shortest_text(narrowest * f.f0) + " to below " +
                shortest_text(f.f0) + mhz + shortest_text(f.bw) + ")";
    } else if (kind_of(f.resp).equal_ripple && !within(f.ripple, least_ripple, most_ripple)) {
        error = name("--ripple", "the Chebyshev ripple") + " must be from " +
                shortest_text(least_ripple) + " to " + shortest_text(most_ripple) + " dB, not " +
                shortest_text(f.ripple);
    } else if (!(f.qu >= least_q)) {
        // The negated test also refuses a not-a-number Q, while infinity, meaning lossless,
        // passes.
        error = name("--qu", "the unloaded Q") + " must be " + shortest_text(least_q) + " or more" +
                (options ? " (leave it out for lossless resonators)" : "") + ", not " +
                shortest_text(f.qu);
    } else {
        return true;
    }
    return false;
}

// Returns no value when the tool should go on with o filled in; otherwise returns the exit status
// to end with.
std::optional<int> parse_design_options(const std::vector<std::string>& args, design_options& o,
                                        std::ostream& out, std::ostream& err) {
    // Reset so that no value from an earlier call survives into this one.
    o = design_options{};
    CLI::App app{
        "Element values, coupled-resonator and bandstop design, tuning delays and a Touchstone "
        "file of the synthesized circuit for the filter of report K (counted from 1; default "
        "the last) of the storage file REPORT, or for a filter named by --response, --n, --f0 "
        "and --bw. With --realize, the dimensions of a combline or interdigital filter and the "
        "response of that structure; with --fit, the design fitted to a measurement of the "
        "built filter: which resonator or coupling to turn, which way and how far. Numbers are "
        "decimal: --n 010 is ten. An option given without what it needs (in its group's "
        "heading) is refused.",
        tool};
    tools::prepare_tool_app(app);
    use_grouped_help(app);
    // The groups in the order the help shows them. A capability to come
    // (tolerances) brings a group of its own, its options' needs added to
    // design_needs.
    design_command c;
    // The groups are added in the order the help shows them.
    add_filter_options(app, o, c);
    add_output_options(app, o, c);
    add_realization_options(app, c.realization);
    add_fit_options(app, o, c);
    add_zeros_options(app, o, c);
    // A status from parsing, for example after the help is shown or on a parse error, ends the
    // call before any checking.
    if (const auto status = tools::parse_tool_args(app, args, out, err)) return status;
    // The first refusal from read_command is reported as a usage failure under the tool's name,
    // and its status is returned.
    if (const auto refusal = read_command(c, o)) return tools::usage_failure(err, tool, *refusal);
    return std::nullopt;
}

}  // namespace brantover::design_tool
