// The report's quantities from S-parameters, against networks known in
// closed form: a matched delay line has its delay at every point and a phase
// that falls in proportion to the frequency over many turns; VSWR and return
// loss from |S11|; no delay across a step of the phase that cannot be
// followed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plot/touchstone_files.hpp"
#include "plot/touchstone_trace.hpp"
#include "support/precondition.hpp"
#include "tools/touchstone_reader.hpp"

namespace brantover::plot::testing {
namespace {

using brantover::testing::require;

// The rows of a Touchstone text, with time delay over `aperture` points.
std::vector<trace_row> rows_of(const std::string& name, const std::string& text, long aperture) {
    std::vector<trace_row> rows;
    touchstone_trace trace(aperture, [&](const trace_row& r) { rows.push_back(r); });
    tools::touchstone_summary summary;
    tools::read_error error;
    require(tools::read_touchstone(
                name, text, [&](const tools::s_parameters& s) { trace.add(s); }, summary, error),
            error.message);
    trace.finish();
    return rows;
}

TEST(TouchstoneTrace, ADelayLineHasItsDelayAtEveryPointOverManyTurns) {
    // 2.5 ns from 100 to 2000 MHz: the phase falls by 4.75 turns.
    const double tau = 2.5;
    const std::string file = delay_line(tau, 100.0, 2000.0, 1001);
    for (const long aperture : {1L, 7L}) {
        SCOPED_TRACE(aperture);
        const auto rows = rows_of("line.s2p", file, aperture);
        ASSERT_EQ(rows.size(), 1001u);
        for (const trace_row& r : rows) {
            EXPECT_NEAR(r.delay, tau, 1e-9) << r.frequency;
            // -360 f tau degrees, f in MHz and tau in ns.
            EXPECT_NEAR(r.phase - rows[0].phase, -0.36 * (r.frequency - 100.0) * tau, 1e-7);
            EXPECT_NEAR(r.loss, 20.0 * std::log10(0.9), 1e-12);
            EXPECT_NEAR(r.vswr, 1.5, 1e-12);
            EXPECT_NEAR(r.return_loss, 20.0 * std::log10(0.2), 1e-12);
        }
        EXPECT_NEAR(rows.back().phase - rows.front().phase, -4.75 * 360.0, 1e-6);
    }
}

TEST(TouchstoneTrace, NoDelayAcrossAStepOfThePhaseThatCannotBeFollowed) {
    // A phase that stands still, then jumps by 150 degrees between 5 and 6 MHz.
    const std::string file = two_port(
        1.0, 10.0, 10, [](double) { return cplx(0.1, 0.0); },
        [](double f) { return std::polar(0.5, f < 5.5 ? 0.0 : 150.0 * std::acos(-1.0) / 180.0); });
    const auto one = rows_of("jump.s2p", file, 1);
    const auto three = rows_of("jump.s2p", file, 3);
    for (std::size_t k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        // Aperture 1: points 5 and 6 (at 5 and 6 MHz) reach across the step.
        EXPECT_EQ(std::isnan(one[k].delay), k == 4 || k == 5);
        EXPECT_EQ(std::isnan(three[k].delay), k >= 2 && k <= 7);
        if (!std::isnan(one[k].delay)) {
            EXPECT_EQ(one[k].delay, 0.0);
        }
    }
    EXPECT_NEAR(one[9].phase, 150.0, 1e-9);
}

TEST(TouchstoneTrace, AOnePortHasOnlyItsMatch) {
    const std::string file = "# MHZ S MA R 50\n100 0.5 30\n200 1 0\n300 0 0\n";
    const auto rows = rows_of("a.s1p", file, 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NEAR(rows[0].vswr, 3.0, 1e-12);
    EXPECT_NEAR(rows[0].return_loss, -6.0206, 1e-4);
    EXPECT_TRUE(std::isinf(rows[1].vswr));  // all of it reflected
    EXPECT_TRUE(std::isinf(rows[2].return_loss) && rows[2].return_loss < 0.0);
    for (const trace_row& r : rows) {
        EXPECT_TRUE(std::isinf(r.loss) && r.loss < 0.0);  // S21 = 0: no transmission
        EXPECT_TRUE(std::isnan(r.phase));
        EXPECT_TRUE(std::isnan(r.delay));
    }
}

TEST(TouchstoneTrace, UnwrappingTakesTheShorterWayRound) {
    struct unwrap_case {
        std::vector<double> angles, unwrapped;
    } const cases[] = {
        {{170, -170, -10}, {170, 190, 350}},
        {{-170, 170, 10}, {-170, -190, -350}},
        {{0, 179, -2}, {0, 179, 358}},
        {{180, -180}, {180, 180}},
    };
    for (const auto& c : cases) {
        unwrapped_phase u;
        for (std::size_t k = 0; k < c.angles.size(); ++k)
            EXPECT_DOUBLE_EQ(u.next(c.angles[k]), c.unwrapped[k]) << k;
    }
}

}  // namespace
}  // namespace brantover::plot::testing
