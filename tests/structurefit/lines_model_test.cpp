// The coupled-resonator fit (without the structure) of a realized
// structure's own response: at the default band, Fo -+ 1.5 BW, the
// narrow-band model does not follow a TEM filter's skirts, and the model of
// TEM lines is the one kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "realize/realization.hpp"
#include "support/precondition.hpp"
#include "support/structure_measurement.hpp"
#include "support/synthetic_measurement.hpp"

namespace brantover::structurefit {
namespace {

// The interdigital example as drawn, through port lines, with a network
// analyser's noise: fitted, the quarter-wave lines named, and no element
// said to turn (the drawing is nominal).
TEST(LinesModel, FitsTheDrawnInterdigitalStructure) {
    struct case_row {
        const char* name;
        fit::port_lines lines;
        fit::testing::noise noise;
    };
    const case_row cases[] = {
        {"as measured at its taps", {0.0, 0.0}, {0.0, 0.0}},
        {"through port lines, with noise", {35.0, 60.0}, {0.02, 0.2}},
    };
    design::filter_spec f;
    realize::realization r;
    std::string error;
    testing::require(
        testing::realized_example(realize::realization_kind::interdigital, 5, f, r, error),
        "realized: " + error);
    const auto freq =
        fit::testing::sweep_hz((f.f0 - 1.5 * f.bw) * 1e6, (f.f0 + 1.5 * f.bw) * 1e6, 401);
    for (const case_row& c : cases) {
        const fit::measurement m = testing::measured_structure(r.model, freq, c.lines, c.noise, 7);
        const fit::fit_result fitted = fit::fit_measurement(f, design::element_values(f), m);
        ASSERT_TRUE(fitted.converged) << c.name << ": " << fitted.refusal;
        EXPECT_TRUE(fitted.model.quarter_wave()) << c.name << ": " << fitted.model.theta0_deg;
        EXPECT_TRUE(fitted.advice.empty()) << c.name << ": " << fitted.advice.size();
    }
}

}  // namespace
}  // namespace brantover::structurefit
