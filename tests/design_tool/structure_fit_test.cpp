// brantover-design --realize KIND --fit: measurements made by the realized
// structure's TEM model with screws turned in at chosen open ends, written
// as a network analyser writes them, fitted through the command line and
// answered in screw terms.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "design/prototype.hpp"
#include "design_tool/design_fixture.hpp"
#include "support/precondition.hpp"
#include "support/structure_measurement.hpp"
#include "support/synthetic_measurement.hpp"

namespace brantover::design_tool::testing {
namespace {

namespace synthetic = fit::testing;

// The CSV's values by "quantity,i,j".
std::map<std::string, double> values_of(const std::string& csv) {
    std::map<std::string, double> v;
    for (const std::string& line : lines_of(csv)) {
        const std::size_t a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
        if (c == std::string::npos) continue;
        v[line.substr(0, c)] = std::strtod(line.c_str() + c + 1, nullptr);
    }
    return v;
}

struct structure_fit_tool : design_tool {
    // The example filter realized as `kind`, built with `extra_pf` at the
    // open ends, measured over the default band through port lines, with
    // noise, written to `name` (S12 and S22 as zeros where
    // `one_and_a_half_port`).
    std::string write_built(realize::realization_kind kind, const std::vector<double>& extra_pf,
                            bool one_and_a_half_port, const std::string& name) {
        design::filter_spec f;
        realize::realization r;
        std::string error;
        brantover::testing::require(brantover::testing::realized_example(kind, 5, f, r, error),
                                    "realized: " + error);
        const fit::measurement m = brantover::testing::measured_structure(
            brantover::testing::built_structure(r.model, extra_pf),
            synthetic::sweep_hz(925e6, 1075e6, 401), {40.0, 25.0}, {}, 3, one_and_a_half_port);
        write_file(at(name), synthetic::touchstone_ghz_ri(m, "! a built filter\n"));
        return at(name);
    }
};

const std::vector<std::string> realized_example = {"--response", "chebyshev", "--n",      "5",
                                                   "--f0",       "1000",      "--bw",     "50",
                                                   "--ripple",   "0.05",      "--realize"};

// Screws turned in (or none) on the combline and interdigital examples,
// two-port and 1.5-port files: every rod's fit_tune_capacitance undoes its
// screw within 20 % (+0.005 pF), or is within a quarter of the largest
// screw where none was turned; each with its interval; the resonators moved
// named to turn, in MHz, and no other.
TEST_F(structure_fit_tool, ScrewsInTheCsv) {
    struct case_row {
        const char* kind;
        realize::realization_kind realized;
        std::vector<double> extra_pf;
        bool one_and_a_half_port;
    };
    const auto comb = realize::realization_kind::combline;
    const auto inter = realize::realization_kind::interdigital;
    const case_row cases[] = {
        {"combline", comb, {0.0, 0.05}, false},
        {"combline", comb, {0.0, 0.05}, true},
        {"interdigital", inter, {}, false},
        {"interdigital", inter, {0.0, 0.0, 0.0, -0.04, 0.0}, true},
    };
    for (const case_row& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.one_and_a_half_port ? ", 1.5-port" : ""));
        const std::string file =
            write_built(c.realized, c.extra_pf, c.one_and_a_half_port, "m.s2p");
        const tool_result r = run(with(realized_example, {c.kind, "--fit", file, "--csv"}));
        ASSERT_EQ(r.status, 0) << r.err;
        const auto v = values_of(r.out);
        double largest = 0.0;
        for (const double x : c.extra_pf) largest = std::max(largest, std::fabs(x));
        for (int i = 1; i <= 5; ++i) {
            SCOPED_TRACE("rod " + std::to_string(i));
            const std::string at = "," + std::to_string(i) + ",";
            const double truth = std::size_t(i) <= c.extra_pf.size() ? c.extra_pf[i - 1] : 0.0;
            ASSERT_EQ(v.count("fit_tune_capacitance" + at), 1u);
            ASSERT_EQ(v.count("fit_tune_capacitance_ci95" + at), 1u);
            const double tune = v.at("fit_tune_capacitance" + at);
            if (truth != 0.0) {
                EXPECT_NEAR(tune, -truth, 0.2 * std::fabs(truth) + 0.005);
                // Low (more capacitance): raise its frequency.
                ASSERT_EQ(v.count("fit_tune_resonator" + at), 1u);
                EXPECT_GT(v.at("fit_tune_resonator" + at) * truth, 0.0);
            } else {
                EXPECT_LE(std::fabs(tune), 0.25 * largest + 1e-4);
                EXPECT_EQ(v.count("fit_tune_resonator" + at), 0u);
            }
        }
    }
}

// The text names the model and says each turn in MHz and pF, which way
// the screw goes; the drawing as built has nothing to turn.
TEST_F(structure_fit_tool, TextInScrewTerms) {
    const auto comb = realize::realization_kind::combline;
    const tool_result moved = run(with(
        realized_example, {"combline", "--fit", write_built(comb, {0.0, 0.05}, false, "m.s2p")}));
    ASSERT_EQ(moved.status, 0) << moved.err;
    EXPECT_NE(moved.out.find("Fit of the realized combline structure's TEM model"),
              std::string::npos)
        << moved.out;
    EXPECT_NE(moved.out.find("resonator 2: "), std::string::npos) << moved.out;
    EXPECT_NE(moved.out.find(" MHz low: 0.05"), std::string::npos) << moved.out;
    EXPECT_NE(moved.out.find("pF less at its open end - screw out"), std::string::npos)
        << moved.out;
    const tool_result drawn =
        run(with(realized_example, {"combline", "--fit", write_built(comb, {}, false, "d.s2p")}));
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.out.find("To turn"), std::string::npos) << drawn.out;
    EXPECT_NE(drawn.out.find("nothing to turn"), std::string::npos) << drawn.out;
}

// The shipped full-wave simulation of the combline example (openEMS, fine
// mesh, lossless) fitted at the default band: the structure's model is
// accepted and follows it to -30 dB rms in S21 or better.
TEST_F(structure_fit_tool, FullWaveMeasurementFitted) {
    const std::string file =
        std::string(BRANTOVER_TEST_DIR) + "/../docs/fullwave/combline-openems-fine.s2p";
    const tool_result r = run(with(realized_example, {"combline", "--fit", file, "--csv"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto v = values_of(r.out);
    ASSERT_EQ(v.count("fit_rms_s21,,"), 1u) << r.out;
    EXPECT_LE(v.at("fit_rms_s21,,"), -30.0);
}

}  // namespace
}  // namespace brantover::design_tool::testing
