// brantover-design's command line in groups: an option that would do
// nothing without another is refused, naming both, and the help shows the
// groups in order, each headed by what its options need, within 80 columns.
#include <filesystem>

#include "design_tool/design_fixture.hpp"

namespace brantover::design_tool::testing {
namespace {

using OptionGroups = design_tool;

// A complete Chebyshev command line (order 5, Fo 1000, bandwidth 50, ripple 0.1). Cases add to it,
// so the option under test is the only thing missing its prerequisite.
const std::vector<std::string> cheb = {"--response", "chebyshev", "--n", "5",        "--f0",
                                       "1000",       "--bw",      "50",  "--ripple", "0.1"};

// Each case leaves out what one option needs. Several expected texts stop right after the colon,
// so those cases pin only the option and what it needs, not the reason given after it.
TEST_F(OptionGroups, AnOptionWithoutWhatItNeedsIsRefused) {
    const std::string report = example();
    const std::string file = at("x.s2p"), folder = at("model");
    // Pairs a command line with the refusal text it must produce.
    struct case_ {
        std::vector<std::string> args;
        std::string says;
    } const cases[] = {
        // Filter
        {with(cheb, {"--report", "2"}), "--report needs a REPORT file: it chooses a report"},
        {{"--response", "butterworth", "--n", "3", "--f0", "1000", "--bw", "50", "--ripple", "1"},
         "--ripple needs --response chebyshev: a butterworth response has no passband ripple"},
        {{"--response", "bessel", "--n", "3", "--f0", "1000", "--bw", "50", "--return-loss", "20"},
         "--return-loss needs --response chebyshev: it stands for the passband ripple, and a "
         "bessel response has none"},
        // Outputs
        {with(cheb, {"--design", "bandstop", "--lines", "quarter-wave"}),
         "--lines needs --touchstone: "},
        {with(cheb, {"--touchstone", file, "--lines", "quarter-wave"}),
         "--lines needs --design bandstop: "},
        {with(cheb, {"--design", "both", "--touchstone", file, "--lines", "ideal"}),
         "--lines needs --design bandstop: "},
        {with(cheb, {"--start", "900", "--stop", "1100", "--step", "1"}),
         "--start needs --touchstone: --start, --stop and --step are the file's frequencies"},
        {with(cheb, {"--touchstone", ""}), "--touchstone needs a file name"},
        // Realization
        {with(cheb, {"--rods", "bar"}), "--rods needs --realize: "},
        {with(cheb, {"--conductivity", "5e7"}), "--conductivity needs --realize: "},
        {{report, "--tap-wire-diameter", "1"}, "--tap-wire-diameter needs --realize: "},
        {{report, "--spice", "x.cir"}, "--spice needs --realize: the netlist"},
        {with(cheb, {"--realize", "combline", "--bar-thickness", "3"}),
         "--bar-thickness needs --rods bar: round rods have a diameter"},
        {with(cheb, {"--realize", "combline", "--rods", "round", "--bar-thickness", "3"}),
         "--bar-thickness needs --rods bar: "},
        {with(cheb, {"--realize", "interdigital", "--theta0", "30"}),
         "--theta0 needs --realize combline: interdigital resonators are a quarter wavelength"},
        {with(cheb, {"--theta0", "30"}), "--theta0 needs --realize combline or --fit: "},
        // Full wave
        {with(cheb, {"--openems", folder}), "--openems needs --realize: "},
        {with(cheb, {"--realize", "combline", "--em-mesh", "fine"}),
         "--em-mesh needs --openems: it is the mesh of the openEMS model"},
        {with(cheb, {"--em-mesh", "fine"}), "--em-mesh needs --openems: "},
        {{report, "--realize", "combline", "--em-correct", "2"}, "--em-correct needs --openems: "},
        // Fit
        {with(cheb, {"--band", "900,1100"}), "--band needs --fit: it is the band of the fit"},
        {with(cheb, {"--fit", ""}), "--fit needs a file name"},
    };
    for (const case_& c : cases) {
        // Labels any failure with the case's expected text; without it, a failure inside the loop
        // would not say which case broke.
        SCOPED_TRACE(c.says);
        const tool_result r = run(c.args);
        expect_failure(r, c.says);
        // Every refusal, whatever the option, must end by pointing to --help.
        EXPECT_TRUE(r.err.ends_with(" (see brantover-design --help)\n")) << r.err;
    }
    // A report's own design is said as the report is read, with where.
    expect_failure(run({report, "--touchstone", file, "--lines", "quarter-wave"}),
                   "report 1 (line 3): a bandpass design; --lines is for the bandstop circuit");
    // These checks must come before the accepted runs below, which write `file` themselves. The
    // refused runs asked for `file` through --touchstone and `folder` through --openems, so
    // finding either means output was written before the refusal.
    EXPECT_FALSE(std::filesystem::exists(file));
    // The --openems case was refused, so no model folder may appear.
    EXPECT_FALSE(std::filesystem::exists(folder));

    // With what they need, the same options are taken.
    for (const auto& args :
         {with(cheb, {"--design", "bandstop", "--touchstone", file, "--lines", "quarter-wave"}),
          with(cheb, {"--touchstone", file, "--start", "900", "--stop", "1100", "--step", "1"}),
          std::vector<std::string>{report, "--report", "1"}}) {
        // Each of these pairs an option from the refused cases with its prerequisite: --lines with
        // --design bandstop and --touchstone, --start/--stop/--step with --touchstone, and
        // --report with a report.
        const tool_result r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

// Reads the help once and walks it with a single forward cursor. The groups must therefore appear
// in this order, and each group's options in the listed order.
TEST_F(OptionGroups, HelpShowsTheGroupsInOrderWithWhatTheyNeed) {
    const tool_result help = run({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::vector<std::string> lines = lines_of(help.out);
    // Every help line, headings and wrapped descriptions alike, must fit in 80 columns.
    for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
    // A heading exactly as printed, and the options that must follow it in order.
    struct group {
        std::string heading;
        std::vector<std::string> options;
    } const groups[] = {
        {"General:", {"-h,--help", "--version"}},
        {"Filter (needs REPORT, or --response with --n, --f0 and --bw):",
         {"REPORT", "--report", "--response", "--n", "--f0", "--bw", "--ripple", "--return-loss",
          "--qu", "--design"}},
        {"Outputs (--lines, --start, --stop and --step need --touchstone):",
         {"--csv", "--touchstone", "--lines", "--start", "--stop", "--step"}},
        {"Realization (needs a bandpass filter; the options after --realize need it):",
         {"--realize", "--rods", "--bar-thickness", "--housing-height", "--theta0",
          "--line-impedance", "--metal", "--conductivity", "--tap-wire-diameter", "--spice"}},
        {"Full wave (needs --realize; --em-mesh and --em-correct need --openems):",
         {"--openems", "--em-mesh", "--em-correct"}},
        {"Fit (needs a bandpass filter; --band needs --fit):", {"--fit", "--band"}},
        {"Transmission zeros (needs a Chebyshev bandpass filter, not --realize):",
         {"--zeros", "--topology"}},
    };
    // Each group's heading, then its options one by one, each on a line of
    // its own beginning with the option's name, and nothing else named.
    std::size_t at_line = 0;
    // The search only moves forward, so a heading printed before the previous group's last option
    // is never found and fails the ASSERT.
    for (const group& g : groups) {
        while (at_line < lines.size() && lines[at_line] != g.heading) ++at_line;
        ASSERT_LT(at_line, lines.size()) << "no heading, or out of order: " << g.heading;
        for (const std::string& option : g.options) {
            // Moves past the heading or the previous option line. The skip below then passes its
            // four-space continuation lines, which hold wrapped descriptions.
            ++at_line;
            while (at_line < lines.size() && lines[at_line].starts_with("    ")) ++at_line;
            ASSERT_LT(at_line, lines.size()) << option;
            // The option must be followed by a space, or end the line. For example, a line
            // beginning "  --em-mesh-x" would not pass for --em-mesh.
            EXPECT_TRUE(lines[at_line].starts_with("  " + option + " ") ||
                        lines[at_line] == "  " + option)
                << g.heading << "\n"
                << lines[at_line];
        }
        // After the last option and its continuation lines, only a blank line or the end of the
        // help may follow. An extra option in the group would fail here.
        ++at_line;
        while (at_line < lines.size() && lines[at_line].starts_with("    ")) ++at_line;
        // The message after << is built only if the check fails, so lines[at_line] is not read
        // when at_line has reached the end.
        EXPECT_TRUE(at_line == lines.size() || lines[at_line].empty())
            << g.heading << " holds more: " << lines[at_line];
    }
    // The usage line may be anywhere in the output but must be whole, newline included.
    EXPECT_NE(help.out.find("Usage: brantover-design [OPTIONS] [REPORT]\n"), std::string::npos)
        << help.out;
}

}  // namespace
}  // namespace brantover::design_tool::testing
