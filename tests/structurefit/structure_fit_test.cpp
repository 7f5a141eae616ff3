#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "realize/realization.hpp"
#include "structurefit/structure_fit.hpp"
#include "support/precondition.hpp"
#include "support/structure_measurement.hpp"
#include "support/synthetic_measurement.hpp"

namespace brantover::structurefit {
namespace {

using realize::realization_kind;

struct example {
    design::filter_spec f;
    realize::realization r;
};

// The five-resonator examples, realized once for every test.
const example& realized(realization_kind kind) {
    static example combline, interdigital;
    example& e = kind == realization_kind::combline ? combline : interdigital;
    if (e.r.n == 0) {
        std::string error;
        testing::require(testing::realized_example(kind, 5, e.f, e.r, error), "realized: " + error);
    }
    return e;
}

// Over the default band, Fo -+ 1.5 BW, as a network analyser sweeps it.
std::vector<double> default_sweep(const design::filter_spec& f) {
    return fit::testing::sweep_hz((f.f0 - 1.5 * f.bw) * 1e6, (f.f0 + 1.5 * f.bw) * 1e6, 401);
}

// Screws turned in at one or two open ends (none: the drawing), measured
// through port lines with a network analyser's noise, two-port or 1.5-port:
// the fit undoes each screw within 20 % (+ 0.005 pF), leaves every other
// rod within a quarter of the largest screw, and names to turn the
// resonators it moved (low: raise, screw out) and no other.
TEST(StructureFit, UndoesTheScrewsTurnedIn) {
    struct case_row {
        const char* name;
        realization_kind kind;
        std::vector<double> extra_pf;  // per rod from rod 1
        fit::port_lines lines;
        bool one_and_a_half_port;
    };
    const auto comb = realization_kind::combline, inter = realization_kind::interdigital;
    const case_row cases[] = {
        {"combline as drawn", comb, {}, {35.0, 60.0}, false},
        {"combline, rod 2 in", comb, {0.0, 0.05}, {35.0, 60.0}, false},
        {"combline, rod 2 in, 1.5-port", comb, {0.0, 0.05}, {35.0, 60.0}, true},
        {"combline, rods 2 and 4", comb, {0.0, 0.05, 0.0, -0.04}, {80.0, 10.0}, false},
        {"interdigital, rod 3 in", inter, {0.0, 0.0, 0.05}, {20.0, 45.0}, false},
    };
    for (const case_row& c : cases) {
        SCOPED_TRACE(c.name);
        const example& e = realized(c.kind);
        const fit::measurement m =
            testing::measured_structure(testing::built_structure(e.r.model, c.extra_pf),
                                        default_sweep(e.f), c.lines, {}, 11, c.one_and_a_half_port);
        const structure_fit_result x = fit_structure(e.f, design::element_values(e.f), e.r, m);
        ASSERT_TRUE(x.fit.converged) << x.fit.refusal;
        double largest = 0.0;
        for (const double v : c.extra_pf) largest = std::max(largest, std::fabs(v));
        for (int i = 0; i < e.f.n; ++i) {
            SCOPED_TRACE("rod " + std::to_string(i + 1));
            const double truth = std::size_t(i) < c.extra_pf.size() ? c.extra_pf[i] : 0.0;
            const double tune = -x.extra_pf[std::size_t(i)];
            if (truth != 0.0)
                EXPECT_NEAR(tune, -truth, 0.2 * std::fabs(truth) + 0.005);
            else
                EXPECT_LE(std::fabs(tune), 0.25 * largest + 1e-4);
        }
        for (const fit::tuning_advice& a : x.fit.advice) {
            ASSERT_EQ(a.what, fit::element::resonator);
            const double truth =
                std::size_t(a.index - 1) < c.extra_pf.size() ? c.extra_pf[a.index - 1] : 0.0;
            EXPECT_NE(truth, 0.0) << "resonator " << a.index << " named to turn";
            EXPECT_EQ(a.way, truth > 0.0 ? fit::turn::raise : fit::turn::lower);
        }
    }
}

// A measurement of a part built far from its drawing (both taps at two and
// a half times their height: the ports coupled some six times as tightly)
// is refused with one line, by the model's residual or by the taps it
// finds, and gives no value.
TEST(StructureFit, PartFarFromItsDrawingRefused) {
    const example& e = realized(realization_kind::combline);
    realize::tem_structure built = e.r.model;
    for (realize::tem_port& port : built.ports) port.z *= 2.5;
    const fit::measurement m =
        testing::measured_structure(built, default_sweep(e.f), {10.0, 10.0}, {}, 5);
    const structure_fit_result x = fit_structure(e.f, design::element_values(e.f), e.r, m);
    EXPECT_FALSE(x.fit.converged);
    const std::string& why = x.fit.refusal;
    EXPECT_TRUE(why.find("tap") != std::string::npos ||
                why.find("the realized combline structure's TEM model") != std::string::npos)
        << why;
    EXPECT_TRUE(x.extra_pf.empty());
    EXPECT_TRUE(x.fit.advice.empty());
}

// A band of Fo -+ BW/10, inside the passband, cannot tell a screw at one
// rod from screws at others: refused, naming the band that can, rather
// than answered with turning lines for rods never touched.
TEST(StructureFit, BandInsideThePassbandRefused) {
    const example& e = realized(realization_kind::combline);
    const fit::measurement m = testing::measured_structure(
        testing::built_structure(e.r.model, {0.0, 0.05}),
        fit::testing::sweep_hz(925e6, 1075e6, 1601), {35.0, 60.0}, {}, 11);
    fit::fit_options o;
    o.band_low_hz = 995e6;
    o.band_high_hz = 1005e6;
    try {
        fit_structure(e.f, design::element_values(e.f), e.r, m, o);
        ADD_FAILURE() << "fitted over a band inside the passband";
    } catch (const fit::fit_error& error) {
        EXPECT_NE(std::string(error.what()).find("925 to 1075 MHz"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace brantover::structurefit
