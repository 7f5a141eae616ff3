// brantover-design --realize: the same geometry from a stored report and
// from the filter named, the shipped example's rows and text, the refusals,
// and the realized structure's Touchstone file read back.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <regex>

#include "design_tool/design_fixture.hpp"
#include "tools/touchstone_file.hpp"

namespace brantover::design_tool::testing {
namespace {

using Realization = design_tool;

// The shipped example's filter named on the command line, as its report
// holds it (unloaded Q 1000).
const std::vector<std::string> example_named = {"--response", "chebyshev", "--n",  "5",
                                                "--f0",       "1000",      "--bw", "50",
                                                "--ripple",   "0.05",      "--qu", "1000"};

// A stored report and the same filter named give the same realization,
// for round rods and for bars with the options given.
TEST_F(Realization, StoredReportAndNamedFilterGiveTheSameGeometry) {
    const std::string report = example();
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--realize", "combline"},
          std::vector<std::string>{"--realize", "interdigital", "--rods", "bar", "--bar-thickness",
                                   "4", "--housing-height", "20", "--line-impedance", "60",
                                   "--metal", "brass"}}) {
        SCOPED_TRACE(options[1]);
        const tool_result from_report = run(with(with({report}, options), {"--csv"}));
        const tool_result from_names = run(with(with(example_named, options), {"--csv"}));
        ASSERT_EQ(from_report.status, 0) << from_report.err;
        ASSERT_EQ(from_names.status, 0) << from_names.err;
        const std::vector<csv_row> a = realization_rows(from_report.out);
        const std::vector<csv_row> b = realization_rows(from_names.out);
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].quantity + a[k].i + a[k].j, b[k].quantity + b[k].i + b[k].j);
            EXPECT_EQ(a[k].value, b[k].value) << a[k].quantity << " " << a[k].i;
        }
    }
}

// The shipped example as a combline with every default: exactly the rows
// a realization has, and values checked against what the conventions fix
// independently of the fit.
TEST_F(Realization, ExampleComblineRowsAndText) {
    const std::string report = example();
    const tool_result csv = run({report, "--realize", "combline", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<csv_row> rows = realization_rows(csv.out);
    std::vector<std::string> names;
    std::map<std::string, std::vector<double>> by_name;
    for (const csv_row& r : rows) {
        if (names.empty() || names.back() != r.quantity) names.push_back(r.quantity);
        by_name[r.quantity].push_back(r.value);
    }
    ASSERT_EQ(names, (std::vector<std::string>{"housing_width",
                                               "housing_height",
                                               "housing_length",
                                               "rod_x",
                                               "rod_diameter",
                                               "rod_length",
                                               "rod_short_end",
                                               "loading_capacitance",
                                               "tap_height",
                                               "end_fringing",
                                               "tap_wire_diameter",
                                               "tap_wire_length",
                                               "tap_wire_impedance",
                                               "tap_junction_inductance",
                                               "theta0",
                                               "conductivity",
                                               "capacitance",
                                               "end_capacitance",
                                               "gap_inductance",
                                               "loss_resistance",
                                               "loss_end_wall",
                                               "qu_estimate",
                                               "realized_f0",
                                               "realized_bw_3db",
                                               "realized_return_loss",
                                               "ideal_f0",
                                               "ideal_bw_3db",
                                               "ideal_return_loss",
                                               "lossless_f0",
                                               "lossless_bw_3db",
                                               "lossless_return_loss",
                                               "realized_within_bounds"}));
    for (const char* per_rod :
         {"rod_x", "rod_diameter", "rod_short_end", "loading_capacitance", "end_fringing"})
        ASSERT_EQ(by_name[per_rod].size(), 5u) << per_rod;
    ASSERT_EQ(by_name["tap_wire_length"].size(), 2u);
    for (const char* matrix :
         {"capacitance", "end_capacitance", "gap_inductance", "loss_resistance", "loss_end_wall"})
        ASSERT_EQ(by_name[matrix].size(), 25u) << matrix;
    ASSERT_EQ(by_name["tap_height"].size(), 2u);

    // A twelfth of a wavelength at 1000 MHz (299.79 mm) to three digits;
    // rods an eighth of a wavelength (theta0 45 degrees); the open ends b/4
    // from the end wall; copper.
    const double b = by_name["housing_height"][0], l = by_name["rod_length"][0];
    EXPECT_EQ(b, 25.0);
    EXPECT_NEAR(l, 299.792458 / 8.0, 1e-9);
    EXPECT_DOUBLE_EQ(by_name["housing_length"][0], l + b / 4.0);
    EXPECT_EQ(by_name["theta0"][0], 45.0);
    EXPECT_EQ(by_name["conductivity"][0], 5.813e7);
    for (const double end : by_name["rod_short_end"]) EXPECT_EQ(end, 0.0);
    // Each rod alone is a 70 ohm line: C/eps0 = eta0 / 70.
    const std::vector<double>& c = by_name["capacitance"];
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(c[std::size_t(6 * i)], 376.730313 / 70.0, 1e-5) << i;
        for (int j = 0; j < 5; ++j)
            if (i != j) {
                EXPECT_LT(c[std::size_t(5 * i + j)], 0.0);
                EXPECT_EQ(c[std::size_t(5 * i + j)], c[std::size_t(5 * j + i)]);
            }
    }
    // The mirror-symmetric filter: rods about the middle, equal taps
    // inside the rods.
    const double w = by_name["housing_width"][0];
    const std::vector<double>& x = by_name["rod_x"];
    EXPECT_EQ(x[0], b / 2.0);
    EXPECT_NEAR(x[0] + x[4], w, 1e-9);
    EXPECT_NEAR(x[1] + x[3], w, 1e-9);
    EXPECT_EQ(by_name["tap_height"][0], by_name["tap_height"][1]);
    EXPECT_LT(by_name["tap_height"][0], l);
    // The tap wires (an SMA pin's 1.27 mm) run from the side walls to the
    // end rods' surfaces; each open end's fringing is a fraction of its
    // loading capacitance.
    EXPECT_EQ(by_name["tap_wire_diameter"][0], 1.27);
    const double d1 = by_name["rod_diameter"][0];
    EXPECT_NEAR(by_name["tap_wire_length"][0], x[0] - d1 / 2.0, 1e-9);
    EXPECT_NEAR(by_name["tap_wire_length"][1], w - x[4] - d1 / 2.0, 1e-9);
    EXPECT_GT(by_name["tap_wire_impedance"][0], 100.0);
    // The junction takes a small part of the wire's own inductance
    // (docs/measured-figures.md).
    EXPECT_LT(by_name["tap_junction_inductance"][0], -0.4);
    EXPECT_GT(by_name["tap_junction_inductance"][0], -1.2);
    for (int i = 0; i < 5; ++i) {
        const double f = by_name["end_fringing"][std::size_t(i)];
        EXPECT_GT(f, 0.05 * by_name["loading_capacitance"][std::size_t(i)]) << i;
        EXPECT_LT(f, 0.5 * by_name["loading_capacitance"][std::size_t(i)]) << i;
    }
    // The structure with its copper loss centred on Fo, its return loss
    // near the ideal 0.05 dB ripple's 19.4 dB.
    EXPECT_NEAR(by_name["realized_f0"][0], 1000.0, 1.0);
    EXPECT_GT(by_name["realized_return_loss"][0], 17.4);
    EXPECT_GT(by_name["qu_estimate"][0], 3000.0);
    // Within the first-pass bounds, as the figures beside it show.
    EXPECT_EQ(by_name["realized_within_bounds"][0], 1.0);
    EXPECT_LE(std::fabs(by_name["lossless_f0"][0] - 1000.0), 0.02 * 50.0);
    EXPECT_NEAR(by_name["lossless_bw_3db"][0] / by_name["ideal_bw_3db"][0], 1.0, 0.02);
    EXPECT_GE(by_name["lossless_return_loss"][0], by_name["ideal_return_loss"][0] - 2.0);

    const tool_result text = run({report, "--realize", "combline"});
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char* part :
         {"Combline realization: copper round rods in a closed housing (lengths in mm)",
          "--rods round (default), --housing-height 25 mm (default: a twelfth of a",
          "--metal copper (default; 5.813e+07 S/m)", "Housing: inner width W ",
          "Rod  Diameter  Centre x  Gap to next  Shorted at  Loading (pF) Fringing (pF)",
          "Taps: rod 1 at h = ", "nH where each meets its rod",
          "Capacitance per unit length / eps0", "the analysis took unloaded Q 1000",
          "Structure with copper loss", "ripple band, 975.312 to 1025.312 MHz"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
    EXPECT_EQ(text.out.find("Beyond the first-pass bounds"), std::string::npos);
    // The CSV's figures are the text's, to the digits the text prints.
    for (const auto& [name, prefix] : {std::pair{"Ideal circuit, lossless", "ideal"},
                                       {"Structure, lossless", "lossless"},
                                       {"Structure with copper loss", "realized"}}) {
        SCOPED_TRACE(name);
        const std::size_t at = text.out.find(std::string("    ") + name + "  ");
        ASSERT_NE(at, std::string::npos);
        double centre = 0.0, width = 0.0, return_loss = 0.0;
        ASSERT_EQ(std::sscanf(text.out.c_str() + at + 4 + std::strlen(name), "%lf %lf %lf", &centre,
                              &width, &return_loss),
                  3);
        const std::string row = prefix;
        EXPECT_NEAR(by_name[row + "_f0"][0], centre, 0.0005);
        EXPECT_NEAR(by_name[row + "_bw_3db"][0], width, 0.0005);
        EXPECT_NEAR(by_name[row + "_return_loss"][0], return_loss, 0.005);
    }
}

// The tap wires' inductance the text prints, against the closed form from
// each wire's printed impedance and length: a short line of impedance Z and
// length l stands for the series inductance Z tan(beta l) / omega at Fo;
// for a combline and an interdigital filter, on their two wires, within the
// printing's rounding.
TEST_F(Realization, PrintedWireInductanceByTheShortLine) {
    for (const char* kind : {"combline", "interdigital"}) {
        SCOPED_TRACE(kind);
        const tool_result r = run(with(example_named, {"--realize", kind}));
        ASSERT_EQ(r.status, 0) << r.err;
        std::string text;  // the wrapped paragraphs on one line
        for (const std::string& line : lines_of(r.out)) text += line + " ";
        text = std::regex_replace(text, std::regex(" +"), " ");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            text, m,
            std::regex(R"(The wires, ([0-9.]+) and ([0-9.]+) long \(lines of ([0-9.]+) and )"
                       R"(([0-9.]+) ohm, about ([0-9.]+) and ([0-9.]+) nH at Fo)")))
            << text;
        const double w0 = 2.0 * std::numbers::pi * 1e9;
        for (int k = 0; k < 2; ++k) {
            const double l = std::stod(m[1 + k]) * 1e-3, z = std::stod(m[3 + k]);
            const double closed_form = z * std::tan(w0 / 299792458.0 * l) / w0 * 1e9;
            EXPECT_NEAR(std::stod(m[5 + k]), closed_form, 0.01) << "wire " << k + 1;
            EXPECT_GT(closed_form, 1.0);
        }
    }
}

// Far below and far above the SMA pin's band the realization runs as at 1 GHz
// (it once aborted far below and took long at 100 MHz:
// docs/measured-figures.md), its tap wire scaled with the housing and the text
// saying so.
TEST_F(Realization, LowAndHighCentreFrequenciesScaleTheTapWire) {
    struct case_ {
        const char *f0, *bw, *kind, *says;
    } const cases[] = {
        {"1", "0.05", "interdigital",
         "--tap-wire-diameter 625 mm (default: a 40th of the housing height)"},
        {"20000", "1000", "combline",
         "--tap-wire-diameter 0.25 mm (default: a fifth of the housing height)"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.f0);
        const tool_result r = run({"--response", "chebyshev", "--n", "5", "--f0", c.f0, "--bw",
                                   c.bw, "--ripple", "0.05", "--realize", c.kind});
        ASSERT_EQ(r.status, 0) << r.err;
        // The text wraps: compare with single spaces.
        std::string text;
        for (const char ch : r.out)
            if (!(ch == ' ' || ch == '\n') || (!text.empty() && text.back() != ' '))
                text += ch == '\n' ? ' ' : ch;
        EXPECT_NE(text.find(c.says), std::string::npos) << r.out;
    }
}

// Three combline resonators at 15 % with theta0 60 degrees are beyond what
// the corrections reach (the couplings fall as cot(theta) across the band),
// and the text says so and what comes closer.
TEST_F(Realization, TheTextSaysWhereTheFirstPassBoundsAreNotMet) {
    const tool_result r = run({"--response", "chebyshev", "--n", "3", "--f0", "1000", "--bw", "150",
                               "--ripple", "0.05", "--realize", "combline", "--theta0", "60"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Beyond the first-pass bounds (lossless: centre within 2 % of BW of Fo,"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("a lower --theta0 or more resonators come closer."), std::string::npos);
    const tool_result csv =
        run({"--response", "chebyshev", "--n", "3", "--f0", "1000", "--bw", "150", "--ripple",
             "0.05", "--realize", "combline", "--theta0", "60", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_NE(csv.out.find("\nrealized_within_bounds,,,0,\n"), std::string::npos) << csv.out;
}

// Every refusal is one line naming what does not fit and the option to
// change; nothing is written.
TEST_F(Realization, RefusalsNameTheOption) {
    const std::string report = example();
    store(answers(filter_of("3", "", "")), "r.txt");
    std::filesystem::rename(at("r.txt"), at("both.txt"));
    store(answers(filter_of("2", "", "")), "r.txt");
    std::filesystem::rename(at("r.txt"), at("stop.txt"));
    const std::vector<std::string> comb =
        with(example_named, {"--touchstone", at("x.s2p"), "--realize", "combline"});
    struct case_ {
        std::vector<std::string> args;
        const char* says;
    } const cases[] = {
        {with(comb, {"--metal", "silver", "--conductivity", "5e7"}),
         "give --metal or --conductivity, not both"},
        {with(comb, {"--theta0", "75.5"}), "--theta0 must be from 20 to 75 degrees, not 75.5"},
        {with(comb, {"--theta0", "0x10"}), "--theta0 needs a decimal number, not '0x10'"},
        {with(comb, {"--line-impedance", "19"}),
         "--line-impedance must be from 20 to 150 ohm, not 19"},
        {with(comb, {"--housing-height", "0"}),
         "--housing-height must be a positive length in mm, not 0"},
        {with(comb, {"--conductivity", "1e-30"}),
         "--conductivity must be from 1e6 S/m (below stainless steel) to 1e8 S/m (above silver), "
         "not 1e-30"},
        {with(comb, {"--tap-wire-diameter", "0.02"}),
         "no combline realization: --tap-wire-diameter 0.02 mm is under a thousandth of the "
         "housing height of 25 mm; the taps need a wire of at least 0.025 mm (or a lower "
         "--housing-height)"},
        {with(comb, {"--metal", "gold"}), "gold not in {copper,silver,aluminium,brass}"},
        {with(comb, {"--realize", "hairpin"}), "hairpin not in {combline,interdigital}"},
        {with(example_named, {"--realize", "combline", "--design", "both"}),
         "--realize is for a bandpass filter, not --design both"},
        {with(comb, {"--fit", "measured.s2p"}),
         "a Touchstone file holds one model: the fitted one (--fit) or the realized structure "
         "(--realize), not both"},
        {{at("both.txt"), "--realize", "combline"},
         "both designs: choose --design bandpass for --realize"},
        {{at("stop.txt"), "--realize", "combline"},
         "a bandstop report; --realize is for a bandpass filter"},
        {with(comb, {"--housing-height", "75"}),
         "no combline realization: --housing-height 75 mm is a quarter wavelength or more at Fo; "
         "the rods need a lower housing"},
        {with(comb, {"--rods", "bar", "--bar-thickness", "30"}),
         "no combline realization: --bar-thickness 30 mm does not fit in the housing height of "
         "25 mm"},
        {with(comb, {"--rods", "bar", "--line-impedance", "150"}),
         "no combline realization: bar 1 would have no width left; lower --line-impedance (150 "
         "ohm) or make the bars thinner (--bar-thickness)"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.says);
        expect_failure(run(c.args), c.says);
    }
    EXPECT_FALSE(std::filesystem::exists(at("x.s2p")));
}

// The realized structure's Touchstone file, read back with the shared
// reader: passive and reciprocal at every point, and what it dissipates at
// Fo (1 - |S11|^2 - |S21|^2) goes as the surface resistance, sqrt(1 /
// conductivity): at the top of the range, 1e8 S/m, sqrt(5.813e7 / 1e8) of
// copper's.
TEST_F(Realization, TouchstoneOfTheRealizedStructure) {
    double dissipated[2] = {};
    for (const bool copper : {true, false}) {
        SCOPED_TRACE(copper ? "copper" : "1e8 S/m");
        std::vector<std::string> args =
            with(example_named, {"--realize", "combline", "--touchstone", at("r.s2p")});
        if (!copper) args = with(args, {"--conductivity", "1e8"});
        ASSERT_EQ(run(args).status, 0);
        EXPECT_NE(read_file(at("r.s2p")).find("realized combline structure"), std::string::npos);
        std::vector<tools::s_parameters> points;
        tools::touchstone_summary summary;
        std::string error;
        ASSERT_TRUE(tools::read_touchstone_file(
            at("r.s2p"), [&](const tools::s_parameters& p) { points.push_back(p); }, summary,
            error))
            << error;
        // Fo -+ 2 BW in 801 points.
        ASSERT_EQ(points.size(), 801u);
        EXPECT_DOUBLE_EQ(points.front().frequency, 900e6);
        EXPECT_DOUBLE_EQ(points[400].frequency, 1000e6);
        for (const tools::s_parameters& p : points) {
            ASSERT_LT(std::norm(p.s11) + std::norm(p.s21), 1.0) << p.frequency;
            ASSERT_EQ(p.s21, p.s12);
        }
        dissipated[copper ? 0 : 1] = 1.0 - std::norm(points[400].s11) - std::norm(points[400].s21);
        EXPECT_LT(10.0 * std::log10(std::norm(points[400].s21)), -0.05);
    }
    EXPECT_NEAR(dissipated[1] / dissipated[0], std::sqrt(5.813e7 / 1e8), 0.01);
}

}  // namespace
}  // namespace brantover::design_tool::testing
