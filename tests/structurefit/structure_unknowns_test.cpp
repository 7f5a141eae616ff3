#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "realize/realization.hpp"
#include "structurefit/structure_unknowns.hpp"
#include "support/precondition.hpp"
#include "support/structure_measurement.hpp"

namespace brantover::structurefit {
namespace {

realize::realization combline_example() {
    design::filter_spec f;
    realize::realization r;
    std::string error;
    testing::require(testing::realized_example(realize::realization_kind::combline, 5, f, r, error),
                     error);
    return r;
}

// A changed coupling moves only its pair's mutual capacitance, by the
// fraction asked, and keeps every rod's own capacitance to the housing (its
// row's sum); the taps move away from their rods' shorted ends; q scales the
// surface resistance, the conductivity as its inverse square; the mirror
// image of a mirror image is the changes themselves.
TEST(StructureUnknowns, ChangesAsTheirNamesSay) {
    const realize::realization r = combline_example();
    const realize::tem_structure& drawn = r.model;
    const structure_unknowns at{5};
    std::vector<double> p = at.nominal();
    p[std::size_t(at.m(2))] = 0.10;
    p[std::size_t(at.t_in())] = 0.5;
    p[std::size_t(at.t_out())] = -0.25;
    p[std::size_t(at.q())] = 2.0;
    p[std::size_t(at.c(3))] = 0.07;
    const realize::tem_structure t = changed_structure(drawn, p);
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(mutual_capacitance(t, i) / mutual_capacitance(drawn, i), i == 2 ? 1.10 : 1.0,
                    1e-12);
    for (Eigen::Index i = 0; i < 5; ++i)
        EXPECT_NEAR(t.capacitance.row(i).sum(), drawn.capacitance.row(i).sum(),
                    1e-12 * drawn.capacitance(i, i));
    EXPECT_NEAR((t.ports[0].z - drawn.ports[0].z) * 1e3, 0.5, 1e-12);
    EXPECT_NEAR((t.ports[1].z - drawn.ports[1].z) * 1e3, -0.25, 1e-12);
    EXPECT_NEAR(t.conductivity, drawn.conductivity / 4.0, 1e-9 * drawn.conductivity);
    EXPECT_NEAR((t.end_capacitance(2, 2) - drawn.end_capacitance(2, 2)) * 1e12, 0.07, 1e-12);
    EXPECT_EQ(at.mirrored(at.mirrored(p)), p);
    EXPECT_EQ(at.mirrored(p)[std::size_t(at.c(3))], p[std::size_t(at.c(3))]);
    EXPECT_EQ(at.mirrored(p)[std::size_t(at.m(3))], p[std::size_t(at.m(2))]);
}

// More capacitance at an open end lowers its resonator: by the slope the
// structure gives, which a screw of 0.01 pF confirms on the structure's own
// open-end admittance to within a few percent.
TEST(StructureUnknowns, ResonatorMovesAsItsSlopeSays) {
    const realize::realization r = combline_example();
    const std::vector<double> slope = mhz_per_pf(r.model, 1000e6);
    ASSERT_EQ(slope.size(), 5u);
    for (const double s : slope) EXPECT_LT(s, 0.0);
    // Rod 2's own resonance (its open-end susceptance through zero) with
    // 0.01 pF more, found by bisection.
    const realize::tem_structure t = testing::built_structure(r.model, {0.0, 0.01});
    const realize::tem_model model(t, false);
    const auto b = [&](double f_hz) { return model.open_end_admittance(f_hz)(1, 1).imag(); };
    const auto drawn_b = [&](double f_hz) {
        return realize::tem_model(r.model, false).open_end_admittance(f_hz)(1, 1).imag();
    };
    const auto zero_of = [](const auto& fn) {
        double low = 950e6, high = 1050e6;
        for (int i = 0; i < 60; ++i) {
            const double mid = 0.5 * (low + high);
            (fn(low) * fn(mid) <= 0.0 ? high : low) = mid;
        }
        return 0.5 * (low + high);
    };
    const double moved_mhz = (zero_of(b) - zero_of(drawn_b)) * 1e-6;
    EXPECT_NEAR(moved_mhz, slope[1] * 0.01, 0.05 * std::fabs(slope[1] * 0.01));
}

}  // namespace
}  // namespace brantover::structurefit
