#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "fit/model.hpp"
#include "fit/staging.hpp"

namespace brantover::fit {
namespace {

// Port lines at the ends of the physical bound, on a landscape made to
// order: each pair of lines reached has the cost the case gives it, so the
// rule alone decides. A fit that lands on a negative input line with a
// pair half a wave longer fitting nearly as well takes that pair and names
// the other; one fitting much worse is no likeness; a line past half a wave
// with its shorter neighbour as good keeps the better and names the other;
// a neighbour far better is taken alone.
TEST(Staging, PortLinesWithinThePhysicalBound) {
    const double f0 = 1e9;
    const double half = std::numbers::pi / beta_per_mm(f0);  // 149.9 mm
    struct case_ {
        const char* what;
        port_lines start;
        double start_cost, neighbour_cost;  // the neighbour: half a wave towards 0 at the input
        port_lines taken;
        std::optional<port_lines> alike;
    };
    const port_lines negative{-48.4, 101.0}, longer{-48.4 + half, 101.0};
    const port_lines beyond{170.0, 20.0}, shorter{170.0 - half, 20.0};
    const case_ cases[] = {
        {"negative, alike", negative, 1.0, 1.3, longer, negative},
        {"negative, the neighbour far worse", negative, 1.0, 5.0, negative, std::nullopt},
        {"past half a wave, alike and worse", beyond, 1.0, 1.5, beyond, shorter},
        {"past half a wave, alike and better", beyond, 1.0, 0.8, shorter, beyond},
        {"negative, the neighbour far better", negative, 1.0, 0.1, longer, std::nullopt},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        const auto near = [](const port_lines& a, const port_lines& b) {
            return std::fabs(a.in_mm - b.in_mm) < 1e-9 && std::fabs(a.out_mm - b.out_mm) < 1e-9;
        };
        const complex_run run = [&](solution s, int) {
            s.cost = near(s.lines, c.start) ? c.start_cost : c.neighbour_cost;
            return s;
        };
        solution start;
        start.lines = c.start;
        start.cost = c.start_cost;
        const judged_lines j = within_physical_bound(f0, start, run, 50);
        EXPECT_NEAR(j.best.lines.in_mm, c.taken.in_mm, 1e-9);
        EXPECT_NEAR(j.best.lines.out_mm, c.taken.out_mm, 1e-9);
        ASSERT_EQ(j.alike.has_value(), c.alike.has_value());
        if (c.alike) {
            EXPECT_NEAR(j.alike->in_mm, c.alike->in_mm, 1e-9);
            EXPECT_NEAR(j.alike->out_mm, c.alike->out_mm, 1e-9);
        }
    }
}

}  // namespace
}  // namespace brantover::fit
