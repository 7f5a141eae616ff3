// brantover-design --fit: measurements of built filters made from the model
// with known errors, written as a network analyser writes them (GHz, real
// and imaginary parts), fitted through the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "design/coupled_resonators.hpp"
#include "design/prototype.hpp"
#include "design_tool/design_fixture.hpp"
#include "support/synthetic_measurement.hpp"
#include "tools/touchstone_file.hpp"

namespace brantover::design_tool::testing {
namespace {

namespace synthetic = fit::testing;

// The README's filter: Chebyshev 0.05 dB, 5 resonators, 1000 / 50 MHz, Q 1000.
const std::vector<std::string> named = {"--response", "chebyshev", "--n",  "5",
                                        "--f0",       "1000",      "--bw", "50",
                                        "--ripple",   "0.05",      "--qu", "1000"};

filter_spec named_filter() {
    filter_spec f;
    f.n = 5;
    f.f0 = 1000.0;
    f.bw = 50.0;
    f.ripple = 0.05;
    f.qu = 1000.0;
    return f;
}

// The CSV's values by "quantity,i,j"; every row holds five fields.
std::map<std::string, double> csv_values(const std::string& csv) {
    std::map<std::string, double> v;
    for (const std::string& line : lines_of(csv)) {
        std::vector<std::string> fields(1);
        for (const char c : line) {
            if (c == ',')
                fields.emplace_back();
            else
                fields.back().push_back(c);
        }
        brantover::testing::require(fields.size() == 5, "not a row of five fields: " + line);
        v[fields[0] + "," + fields[1] + "," + fields[2]] = std::strtod(fields[3].c_str(), nullptr);
    }
    return v;
}

struct fit_tool : design_tool {
    // The built filter measured at `points` frequencies over 900 to 1100
    // MHz, written to `name`.
    std::string write_measured(const synthetic::built_filter& b, const std::string& name,
                               const synthetic::noise& n = {}, int points = 801) {
        std::mt19937_64 random(5);
        const fit::measurement m =
            synthetic::measure(b, synthetic::sweep_hz(900e6, 1100e6, points), n, random);
        write_file(at(name), synthetic::touchstone_ghz_ri(m, "! a built filter\n"));
        return at(name);
    }

    // The README's filter built with errors each way.
    static synthetic::built_filter detuned() {
        const filter_spec f = named_filter();
        synthetic::built_filter b;
        b.chain = design::designed_chain(f, design::element_values(f));
        b.chain.f = {1000.35, 999.10, 998.76, 1001.60, 1000.20};
        b.chain.coupling_squared[1] *= 1.041 * 1.041;
        b.chain.coupling_squared[3] *= 0.965 * 0.965;
        b.chain.out.resonator *= 1.05;
        b.chain.loss = 1.0 / 850.0;
        b.lines = {42.0, 118.0};
        return b;
    }
};

// A built filter with random errors of every kind, measured with noise:
// the CSV rows give it back within the fit's bounds, and the port lines.
TEST_F(fit_tool, NoisyMeasurementGivesTheBuiltFilterBack) {
    const filter_spec f = named_filter();
    std::mt19937_64 random(12);
    const synthetic::built_filter b =
        synthetic::random_filter(f, design::element_values(f), synthetic::error_bounds{}, random);
    const tool_result r = run(with(named, {"--fit", write_measured(b, "m.s2p"), "--csv"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto v = csv_values(r.out);
    for (int i = 1; i <= 5; ++i) {
        const std::string at = std::to_string(i) + ",";
        EXPECT_NEAR(v.at("fit_resonator_f," + at), b.chain.f[std::size_t(i - 1)], 0.01 * f.bw) << i;
        EXPECT_NEAR(v.at("fit_resonator_offset," + at), b.chain.f[std::size_t(i - 1)] - 1000.0,
                    0.01 * f.bw);
    }
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(v.at("fit_k," + std::to_string(i) + "," + std::to_string(i + 1)) /
                        synthetic::true_k(b, i - 1),
                    1.0, 0.02)
            << i;
    EXPECT_NEAR(v.at("fit_qe,0,1") / synthetic::true_qe_in(b), 1.0, 0.02);
    EXPECT_NEAR(v.at("fit_qe,5,6") / synthetic::true_qe_out(b), 1.0, 0.02);
    EXPECT_NEAR(v.at("fit_qu,,") * b.chain.loss, 1.0, 0.10);
    EXPECT_NEAR(v.at("fit_port_line,1,"), b.lines.in_mm, 1.0);
    EXPECT_NEAR(v.at("fit_port_line,2,"), b.lines.out_mm, 1.0);
    EXPECT_LT(v.at("fit_rms_s21,,"), -40.0);
    EXPECT_EQ(v.at("fit_band_low,,"), 925.0);
    EXPECT_EQ(v.at("fit_band_high,,"), 1075.0);
    EXPECT_EQ(v.at("fit_points,,"), 601.0);
    EXPECT_EQ(v.count("k,1,2"), 1u);  // the design's rows come first
}

// Each element out of tolerance gets one line saying which way to turn it
// and how far; the CSV gives the same changes, signed.
TEST_F(fit_tool, AdviceInTheEngineersWords) {
    const std::string measured = write_measured(detuned(), "m.s2p", synthetic::noise{0.0, 0.0});
    const tool_result text = run(with(named, {"--fit", measured}));
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char* part :
         {"  f3 (MHz)          1000.00        998.76  -1.24 MHz, -2.48 % of BW",
          "  k(2,3)           0.031540      0.032833  +4.10 %",
          "  Qu                   1000           850  -15.0 %",
          "Port lines (air, removed): input 42.0 mm, output 118.0 mm",
          "  resonator 3: 1.24 MHz low: raise its frequency\n"
          "  resonator 4: 1.60 MHz high: lower its frequency\n"
          "  k(2,3) 4.1 % tight: open the coupling\n"
          "  k(4,5) 3.5 % loose: close the coupling\n"
          "  Qe5 5.0 % high (output coupling loose): close the output coupling\n"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
    EXPECT_EQ(text.out.find("resonator 1:"), std::string::npos);  // 0.7 % of BW: within

    const auto v = csv_values(run(with(named, {"--fit", measured, "--csv"})).out);
    EXPECT_NEAR(v.at("fit_tune_resonator,3,"), 1.24, 1e-4);
    EXPECT_NEAR(v.at("fit_tune_resonator,4,"), -1.60, 1e-4);
    EXPECT_NEAR(v.at("fit_tune_k,2,3"), -4.1, 1e-3);
    EXPECT_NEAR(v.at("fit_tune_k,4,5"), 3.5, 1e-3);
    EXPECT_NEAR(v.at("fit_tune_qe,5,6"), -5.0, 1e-3);
    EXPECT_EQ(v.count("fit_tune_resonator,1,"), 0u);
    EXPECT_EQ(v.count("fit_tune_qe,0,1"), 0u);
}

// The designed circuit's own Touchstone file, of a named filter or of a
// stored report, is its design: every element on target, nothing to turn.
TEST_F(fit_tool, DesignFromItsOwnTouchstoneFile) {
    ASSERT_EQ(run(with(named, {"--touchstone", at("d.s2p")})).status, 0);
    const std::string report = example();  // the same filter, stored
    ASSERT_EQ(run({report, "--touchstone", at("r.s2p"), "--start", "900", "--stop", "1100",
                   "--step", "0.5"})
                  .status,
              0);
    for (const std::vector<std::string>& args :
         {with(named, {"--fit", at("d.s2p")}), {report, "--fit", at("r.s2p")}}) {
        const tool_result text = run(args);
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_NE(text.out.find("Every element is within tolerance"), std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find("  Model: narrow-band coupled resonators"), std::string::npos)
            << text.out;
        auto csv_args = args;
        csv_args.push_back("--csv");
        const auto v = csv_values(run(csv_args).out);
        for (int i = 1; i <= 5; ++i)
            EXPECT_NEAR(v.at("fit_resonator_offset," + std::to_string(i) + ","), 0.0, 1e-4);
        for (int i = 1; i < 5; ++i)
            EXPECT_NEAR(v.at("fit_k_deviation," + std::to_string(i) + "," + std::to_string(i + 1)),
                        0.0, 1e-3);
        EXPECT_NEAR(v.at("fit_qe_deviation,0,1"), 0.0, 1e-3);
        EXPECT_NEAR(v.at("fit_qe_deviation,5,6"), 0.0, 1e-3);
        EXPECT_NEAR(v.at("fit_qu,,"), 1000.0, 0.1);
        EXPECT_NEAR(v.at("fit_port_line,1,"), 0.0, 1e-3);
        EXPECT_LT(v.at("fit_rms_s21,,"), -100.0);
        EXPECT_EQ(v.at("fit_model_theta0,,"), 0.0);
    }
}

// The README's filter realized by brantover-design and its structure's
// response fitted without --realize: at the default band only the model of
// TEM lines follows the skirts; the text and the CSV name it, and the
// drawing, nominal, has nothing to turn. Combline lines need their length,
// --theta0 (given outside the realization's range, refused as there);
// without it the quarter-wave lines tried are not a combline's.
TEST_F(fit_tool, RealizedStructureFittedByTheLinesModel) {
    struct case_row {
        const char* kind;
        const char* bw;
        std::vector<std::string> fit_options;
        const char* model;
        double theta0;
    };
    // The interdigital filter of 10 % is followed less closely (-34 dB of
    // |dS11|): its residuals run smoothly from point to point, and its
    // intervals widen so that what the model leaves is not named to turn;
    // nor is one end's element for targets that differ from the other's.
    const case_row cases[] = {
        {"interdigital", "50", {}, "follow frequency as quarter-wave lines", 90.0},
        {"interdigital", "100", {}, "follow frequency as quarter-wave lines", 90.0},
        {"combline",
         "50",
         {"--theta0", "45"},
         "follow frequency as combline lines of 45 degrees at Fo",
         45.0},
    };
    for (const case_row& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.bw);
        std::vector<std::string> filter = named;
        filter[7] = c.bw;
        const std::string measured = at(std::string(c.kind) + c.bw + ".s2p");
        ASSERT_EQ(run(with(filter, {"--realize", c.kind, "--touchstone", measured})).status, 0);
        const auto args = with(with(filter, c.fit_options), {"--fit", measured});
        const tool_result text = run(args);
        ASSERT_EQ(text.status, 0) << c.kind << ": " << text.err;
        EXPECT_NE(text.out.find(c.model), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("othing to turn"), std::string::npos) << text.out;
        EXPECT_EQ(text.out.find("To turn"), std::string::npos) << text.out;
        // The design is the same from either port, and so are its targets.
        const auto target = [&](const std::string& name) {
            const std::size_t line = text.out.find("\n  " + name + " ");
            return line == std::string::npos
                       ? -1.0
                       : std::strtod(text.out.c_str() + line + 3 + name.size(), nullptr);
        };
        EXPECT_GT(target("Qe1"), 0.0);
        EXPECT_EQ(target("Qe1"), target("Qe5"));
        EXPECT_EQ(target("f2 (MHz)"), target("f4 (MHz)"));
        const auto v = csv_values(run(with(args, {"--csv"})).out);
        EXPECT_EQ(v.at("fit_model_theta0,,"), c.theta0) << c.kind;
    }
    const tool_result quarter = run(with(named, {"--fit", at("combline50.s2p")}));
    EXPECT_EQ(quarter.status, 2);
    EXPECT_NE(quarter.err.find("a combline filter's fit follows its lines with --theta0"),
              std::string::npos)
        << quarter.err;
    const tool_result out_of_range =
        run(with(named, {"--theta0", "80", "--fit", at("combline50.s2p")}));
    EXPECT_EQ(out_of_range.status, 2);
    EXPECT_NE(out_of_range.err.find("--theta0 must be from 20 to 75 degrees, not 80"),
              std::string::npos)
        << out_of_range.err;
}

// With --touchstone the fitted model is written at every measured
// frequency, those outside the band too, in Hz as measured; seen through
// its port lines it is the measurement.
TEST_F(fit_tool, FittedModelReadBack) {
    const std::string measured = write_measured(detuned(), "m.s2p", synthetic::noise{0.0, 0.0});
    ASSERT_EQ(run(with(named, {"--fit", measured, "--touchstone", at("model.s2p")})).status, 0);
    std::vector<tools::s_parameters> model, measurement;
    const auto collect = [](std::vector<tools::s_parameters>& into) {
        return [&into](const tools::s_parameters& p) { into.push_back(p); };
    };
    tools::touchstone_summary summary;
    std::string error;
    ASSERT_TRUE(tools::read_touchstone_file(at("model.s2p"), collect(model), summary, error))
        << error;
    EXPECT_EQ(summary.layout.hz_per_unit, 1.0);
    ASSERT_TRUE(tools::read_touchstone_file(measured, collect(measurement), summary, error));
    ASSERT_EQ(model.size(), 801u);
    ASSERT_EQ(model.size(), measurement.size());
    for (std::size_t k = 0; k < model.size(); ++k) {
        ASSERT_EQ(model[k].frequency, measurement[k].frequency) << k;
        EXPECT_LT(std::abs(model[k].s11 - measurement[k].s11), 1e-5) << k;
        EXPECT_LT(std::abs(model[k].s21 - measurement[k].s21), 1e-5) << k;
        EXPECT_EQ(model[k].s12, model[k].s21) << k;
        EXPECT_LT(std::abs(model[k].s22 - measurement[k].s22), 1e-5) << k;
    }
}

// A measurement denser than the fit's points keeps, as it is read, an even
// share of the band's points, which the fit takes as they are. Here the band
// ends on the file's last point: of 2001 points in it all are kept, of 4002
// every third (1335); never every second, and then every second again by the
// fit (1001).
TEST_F(fit_tool, DenseMeasurementThinnedOnce) {
    for (const int in_band : {2001, 4002}) {
        const double spacing = 150e6 / double(in_band - 1);
        std::mt19937_64 random(5);
        const fit::measurement m = synthetic::measure(
            detuned(), synthetic::sweep_hz(925e6 - 667.0 * spacing, 1075e6, in_band + 667),
            synthetic::noise{0.0, 0.0}, random);
        write_file(at("m.s2p"), synthetic::touchstone_ghz_ri(m, ""));
        const tool_result r = run(with(named, {"--fit", at("m.s2p"), "--csv"}));
        ASSERT_EQ(r.status, 0) << r.err;
        const auto v = csv_values(r.out);
        EXPECT_GT(v.at("fit_points,,"), 1200.0) << in_band;
        EXPECT_LE(v.at("fit_points,,"), 2001.0) << in_band;
        EXPECT_NEAR(v.at("fit_tune_resonator,3,"), 1.24, 1e-4) << in_band;
    }
}

// The README's filter made by brantover-design at another Fo. A few % of BW
// off is what the fit is for: every resonator 2 MHz high, to be lowered;
// 20 MHz off, the band follows the measured passband.
// 100 MHz off, its passband runs past the band's upper edge: refused, with
// the passband found, its lower 3 dB edge where the Chebyshev prototype puts
// it, cosh(acosh(1/eps)/n) BW/Fo below 1 in f/Fo - Fo/f.
TEST_F(fit_tool, MeasurementOfAnotherFoAdvisedOrRefused) {
    const auto made_at = [&](const char* f0, const std::string& name) {
        std::vector<std::string> args = named;
        args[5] = f0;
        EXPECT_EQ(run(with(args, {"--touchstone", at(name), "--start", "850", "--stop", "1250",
                                  "--step", "0.25"}))
                      .status,
                  0);
        return at(name);
    };
    const tool_result near = run(with(named, {"--fit", made_at("1002", "near.s2p"), "--csv"}));
    ASSERT_EQ(near.status, 0) << near.err;
    const auto v = csv_values(near.out);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_NEAR(v.at("fit_resonator_offset," + std::to_string(i) + ","), 2.0, 1e-4) << i;
        EXPECT_NEAR(v.at("fit_tune_resonator," + std::to_string(i) + ","), -2.0, 1e-4) << i;
    }
    EXPECT_EQ(v.count("fit_tune_k,1,2"), 0u);

    // 20 MHz off, the band follows the passband: its 3 dB edges 20 MHz above
    // the design's 971.44 and 1029.40 MHz, with the design's skirts beside
    // (46.44 and 45.60 MHz), on a grid of BW / 100.
    const tool_result off = run(with(named, {"--fit", made_at("1020", "off.s2p")}));
    ASSERT_EQ(off.status, 0) << off.err;
    EXPECT_NE(off.out.find("fitted over 944.50 to 1095.00 MHz"), std::string::npos) << off.out;
    EXPECT_NE(off.out.find("The band is chosen about the measured passband"), std::string::npos);
    EXPECT_NE(off.out.find("resonator 3: 20.00 MHz high"), std::string::npos) << off.out;

    const tool_result far = run(with(named, {"--fit", made_at("1100", "far.s2p")}));
    expect_failure(far,
                   "far.s2p: the measured passband (|S21| within 3 dB of its highest) runs from ");
    const std::string from = "runs from ";
    const double low_mhz = std::strtod(far.err.c_str() + far.err.find(from) + from.size(), nullptr);
    const double eps = std::sqrt(std::pow(10.0, 0.05 / 10.0) - 1.0);
    const double x = std::cosh(std::acosh(1.0 / eps) / 5.0) * 50.0 / 1100.0;
    EXPECT_NEAR(low_mhz, 1100.0 * (std::sqrt(x * x + 4.0) - x) / 2.0, 0.1);
    EXPECT_NE(far.err.find(" MHz past the band's upper edge 1075 MHz, where the design's passband "
                           "is 971.437 MHz to 1029.4 MHz: the filter is too far from its design"),
              std::string::npos)
        << far.err;
}

// What cannot be fitted is refused with one line and status 2, and nothing
// is written: an older output file stays as it was.
TEST_F(fit_tool, RefusalsWriteNothing) {
    const std::string measured = write_measured(detuned(), "m.s2p");
    write_file(at("one.s1p"), "# MHZ S DB R 50\n1000 -1 0\n1001 -1 0\n");
    write_file(at("bad.s2p"), read_file(measured) + "1.2 1 0 0 0 0 0 0 x\n");  // line 804
    store(answers(filter_of("2", "", "")), "r.txt");                           // a bandstop report
    // A point at 0 Hz before the measured ones, as an analyser may give DC.
    std::string with_dc = read_file(measured);
    const std::size_t after_options = with_dc.find('\n', with_dc.find("\n#") + 1) + 1;
    with_dc.insert(after_options, "0 0.5 0 0.5 0 0.5 0 0.5 0\n");
    write_file(at("dc.s2p"), with_dc);
    const std::string dc_line = std::to_string(
        std::count(with_dc.begin(), with_dc.begin() + long(after_options), '\n') + 1);
    const std::vector<std::string> three = {"--response", "chebyshev", "--n", "3",        "--f0",
                                            "1000",       "--bw",      "50",  "--ripple", "0.05"};
    // The README's response with three resonators, as brantover-design
    // writes it, and a thru line of 100 mm.
    ASSERT_EQ(run(with(three, {"--qu", "1000", "--touchstone", at("three.s2p"), "--start", "900",
                               "--stop", "1100", "--step", "0.5"}))
                  .status,
              0);
    std::string thru = "# MHZ S MA R 50\n";
    for (int i = 0; i <= 800; ++i) {
        const double mhz = 900.0 + 0.25 * i;
        const double degrees = std::remainder(-360.0 * mhz * 1e6 * 0.1 / 299792458.0, 360.0);
        thru += std::to_string(mhz) + " 0 0 1 " + std::to_string(degrees) + " 1 " +
                std::to_string(degrees) + " 0 0\n";
    }
    write_file(at("thru.s2p"), thru);
    struct case_ {
        std::vector<std::string> args;
        std::string says;
    };
    const case_ cases[] = {
        {with(named, {"--fit", at("one.s1p")}),
         "one.s1p: a one-port file; the fit needs the two-port"},
        {with(named, {"--fit", at("bad.s2p")}), "bad.s2p:804: "},
        {with(named, {"--fit", at("none.s2p")}), "none.s2p"},
        {with(named, {"--fit", at("dc.s2p")}),
         "dc.s2p:" + dc_line +
             ": a point at 0 Hz; the fit models the filter at frequencies above 0"},
        {with(named, {"--fit", measured, "--band", "850,1000"}),
         "the measurement covers 900 MHz to 1100 MHz, not the band 850 MHz to 1000 MHz"},
        {with(named, {"--fit", measured, "--band", "1090,1100"}),
         "no passband in the band 1090 MHz to 1100 MHz"},
        {with(three, {"--fit", measured}),
         "m.s2p: the measured passband 970.954 MHz to 1029.43 MHz shows 4 reflection zeros (dips "
         "of |S11| and |S22|), where a filter of 3 resonators has at most 3: it is not a "
         "measurement of this filter"},
        {with(named, {"--fit", at("three.s2p")}),
         "the measurement is not of this filter; the measured passband shows 3 reflection zeros, "
         "the design's 5"},
        {with(named, {"--fit", at("thru.s2p")}),
         "thru.s2p: the measurement passes the whole band 925 MHz to 1075 MHz within 3 dB of its "
         "highest |S21|, with no passband edges in it, where the design's passband is 971.437 MHz "
         "to 1029.4 MHz: it is not a measurement of this filter"},
        {with(named, {"--fit", measured, "--band", "1000"}), "--band needs two frequencies"},
        {with(named, {"--fit", measured, "--band", "1000,990"}), "a high one above it"},
        {with(named, {"--fit", measured, "--design", "bandstop"}), "not --design bandstop"},
        {with(named, {"--fit", measured, "--start", "900", "--stop", "1000", "--step", "1"}),
         "with --fit the Touchstone file holds the measured frequencies"},
        {{at("r.txt"), "--fit", measured}, "a bandstop design; --fit fits"},
    };
    write_file(at("old.s2p"), "old");
    for (const case_& c : cases) {
        SCOPED_TRACE(c.says);
        expect_failure(run(with(c.args, {"--touchstone", at("old.s2p")})), c.says);
        EXPECT_EQ(read_file(at("old.s2p")), "old");
    }
    // The model never replaces the measurement it was fitted to.
    const std::string before = read_file(measured);
    expect_failure(run(with(named, {"--fit", measured, "--touchstone", measured})),
                   "is the measured file itself");
    EXPECT_EQ(read_file(measured), before);
}

// The residual the fit prints, against a misfit of known size: the design's
// own response with an error of d across each S21 and S12 and of e across
// each S11 and S22 (at right angles to the parameter, its sign alternating
// from point to point: the magnitudes stay smooth, with no dips of their
// own, and no filter's response follows it). The fit stays on the design,
// and the rms of |dS| is d and e: 20 log10 of them. Below the -30 dB a fit
// must reach it is accepted; a 5 % misfit (-26 dB) is refused, with its
// residual.
TEST_F(fit_tool, ResidualOfAKnownMisfit) {
    const filter_spec f = named_filter();
    synthetic::built_filter b;
    b.chain = design::designed_chain(f, design::element_values(f));
    b.chain.loss = 1.0 / 1000.0;
    const auto measured_with = [&](double d, double e, const std::string& name) {
        std::mt19937_64 random(5);
        fit::measurement m =
            synthetic::measure(b, synthetic::sweep_hz(900e6, 1100e6, 801), {0.0, 0.0}, random);
        for (std::size_t k = 0; k < m.freq.size(); ++k) {
            const std::complex<double> across(0.0, k % 2 == 0 ? 1.0 : -1.0);
            for (auto* s : {&m.s21[k], &m.s12[k]}) *s += across * d * *s / std::abs(*s);
            for (auto* s : {&m.s11[k], &m.s22[k]}) *s += across * e * *s / std::abs(*s);
        }
        write_file(at(name), synthetic::touchstone_ghz_ri(m, ""));
        return at(name);
    };
    const tool_result accepted = run(with(named, {"--fit", measured_with(0.01, 0.02, "m.s2p")}));
    ASSERT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_NE(accepted.out.find("  Residual: rms |dS21| -40.0 dB, rms |dS11| -34.0 dB\n"),
              std::string::npos)
        << accepted.out;
    const auto v =
        csv_values(run(with(named, {"--fit", measured_with(0.01, 0.02, "m.s2p"), "--csv"})).out);
    EXPECT_NEAR(v.at("fit_rms_s21,,"), 20.0 * std::log10(0.01), 0.05);
    EXPECT_NEAR(v.at("fit_rms_s11,,"), 20.0 * std::log10(0.02), 0.05);

    expect_failure(
        run(with(named, {"--fit", measured_with(0.05, 0.05, "far.s2p")})),
        "rms |dS21| -26.0 dB and |dS11| -26.0 dB over 925 MHz to 1075 MHz, above the -30.0 "
        "dB a fit must reach");
}

}  // namespace
}  // namespace brantover::design_tool::testing
