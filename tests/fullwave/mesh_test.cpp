#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "design/prototype.hpp"
#include "fullwave/mesh.hpp"
#include "fullwave/openems_script.hpp"
#include "realize/physics.hpp"
#include "support/named_filter.hpp"
#include "support/precondition.hpp"

namespace brantover::fullwave {
namespace {

using testing::require;

design::filter_spec chebyshev(int n, double f0, double bw) {
    return testing::lossless_chebyshev(n, f0, bw, 0.1);
}

realize::realization realized(const design::filter_spec& f, realize::realization_kind kind) {
    realize::realize_options o;
    o.kind = kind;
    realize::realization r;
    realize::failure error;
    require(realize::realize_bandpass(f, design::element_values(f), o, r, error), error.text());
    return r;
}

double smallest_cell(const std::vector<double>& lines, double from, double to) {
    double c = HUGE_VAL;
    for (std::size_t k = 1; k < lines.size(); ++k)
        if (lines[k] > from + 1e-9 && lines[k - 1] < to - 1e-9)
            c = std::min(c, lines[k] - lines[k - 1]);
    return c;
}

// Cells in [from, to] (lines inside, whatever the grading).
long cells_in(const std::vector<double>& lines, double from, double to) {
    long c = 0;
    for (std::size_t k = 1; k < lines.size(); ++k)
        if (lines[k - 1] >= from - 1e-9 && lines[k] <= to + 1e-9) ++c;
    return c;
}

// The stated rules hold on the lines laid for a combline and an
// interdigital realization at every level: the cells across each rod as
// drawn and across the open ends' gap, no cell above the wavelength's share
// at the highest frequency, no cell more than twice its neighbour, and
// lines on the housing's walls.
TEST(FullwaveMesh, TheStatedRulesHold) {
    const design::filter_spec f = chebyshev(3, 1000.0, 50.0);
    for (const auto kind :
         {realize::realization_kind::combline, realize::realization_kind::interdigital}) {
        const realize::realization r = realized(f, kind);
        for (const mesh_level level : {mesh_level::coarse, mesh_level::normal, mesh_level::fine}) {
            SCOPED_TRACE(std::string(realize::kind_name(kind)) + " " + level_name(level));
            const double f_high = model_band_of(f).high;
            const fdtd_mesh m = mesh_for(r, f_high, level);
            const mesh_rules rules = rules_of(level);
            const double largest = light_speed / (f_high * 1e6) * 1e3 / rules.wavelength_cells;
            for (const auto* lines : {&m.x, &m.y, &m.z}) {
                for (std::size_t k = 1; k < lines->size(); ++k) {
                    const double cell = (*lines)[k] - (*lines)[k - 1];
                    EXPECT_LE(cell, largest * (1.0 + 1e-9));
                    if (k >= 2) {
                        const double before = (*lines)[k - 1] - (*lines)[k - 2];
                        EXPECT_LE(std::max(cell / before, before / cell), 2.0);
                    }
                }
            }
            EXPECT_DOUBLE_EQ(m.x.front(), 0.0);
            EXPECT_NEAR(m.x.back(), r.housing_width, 1e-9);
            EXPECT_NEAR(m.y.back(), r.housing_height, 1e-9);
            EXPECT_NEAR(m.z.back(), r.housing_length, 1e-9);
            for (int i = 0; i < r.n; ++i) {
                const double x = r.rod_x[std::size_t(i)], d = m.drawn_size[std::size_t(i)];
                EXPECT_GE(cells_in(m.x, x - d / 2.0, x + d / 2.0), rules.rod_cells);
            }
            const double gap = r.housing_length - r.rod_length;
            const double gap_from = r.rod_short_end[0] == 0 ? r.rod_length : 0.0;
            EXPECT_GE(cells_in(m.z, gap_from, gap_from + gap), rules.gap_cells);
            EXPECT_LE(m.port_length, 1.0);
            EXPECT_GT(smallest_cell(m.x, 0.0, m.port_length), 0.0);
            EXPECT_GT(m.cells(), 0);
        }
    }
}

// Each round rod is drawn so that its staircase on the mesh holds the rod's own
// capacitance (the cross-section's Maxwell diagonal) to 0.5 % (the staircase
// moves in steps as nodes enter it; 0.5 % of a line's capacitance moves a
// combline's centre by less: docs/measured-figures.md); the staircase of the
// rods as they are is off by more than 1 % at the coarse mesh.
TEST(FullwaveMesh, RoundRodsStaircaseHoldsTheirCapacitance) {
    const design::filter_spec f = chebyshev(3, 1000.0, 50.0);
    const realize::realization r = realized(f, realize::realization_kind::combline);
    for (const mesh_level level : {mesh_level::coarse, mesh_level::normal, mesh_level::fine}) {
        SCOPED_TRACE(level_name(level));
        const fdtd_mesh m = mesh_for(r, model_band_of(f).high, level);
        const std::vector<double> c = staircase_capacitance(r, m);
        for (int i = 0; i < r.n; ++i) {
            const auto at = std::size_t(i);
            EXPECT_NEAR(c[at] / r.capacitance[at][at], 1.0, 5e-3);
        }
    }
    fdtd_mesh as_they_are = mesh_for(r, model_band_of(f).high, mesh_level::coarse);
    as_they_are.drawn_size = r.rod_size;
    const std::vector<double> c = staircase_capacitance(r, as_they_are);
    EXPECT_GT(std::fabs(c[0] / r.capacitance[0][0] - 1.0), 0.01);
}

// The finite differences the staircase is measured by, against the closed
// form of a round rod centred in a square housing of side D (59.95
// ln(1.0787 D / d) ohm, within 0.05 % for d / D up to 0.5), on uniform
// meshes: the staircase's capacitance is within 1.5 % at 8 cells across the
// rod, within 1 % from 12 on (it does not fall evenly: which nodes the rim
// takes in varies), and within 0.5 % from 64 on.
TEST(FullwaveMesh, StaircaseAgainstTheCoaxialClosedForm) {
    realize::realization r;
    r.n = 1;
    r.housing_width = r.housing_height = 20.0;
    r.rod_x = {10.0};
    r.rod_size = {8.0};
    const double exact = 376.730313 / (59.9585 * std::log(1.0787 * 20.0 / 8.0));
    for (const int across : {8, 12, 16, 24, 32, 64, 96}) {
        fdtd_mesh m;
        m.drawn_size = r.rod_size;
        const int cells = across * 20 / 8;
        for (int k = 0; k <= cells; ++k) m.x.push_back(20.0 * k / cells);
        m.y = m.x;
        const double error = std::fabs(staircase_capacitance(r, m)[0] / exact - 1.0);
        EXPECT_LT(error, across < 12 ? 0.015 : across < 64 ? 0.01 : 0.005) << across;
    }
}

// The taps where the realization puts them and the wires as thick as they
// are: each tap h from its rod's shorted wall (z = L for the even rods of an
// interdigital filter, so the fourth rod of four), with mesh lines on the
// wire's faces; and each round wire drawn as the square of the same
// capacitance per unit length, whose equivalent radius is
// Gamma(1/4)^2 / (4 pi^3/2) = 0.590170 of its side (the square's
// logarithmic capacity).
TEST(FullwaveMesh, TapsAndWiresAsRealized) {
    const double square_radius =
        std::pow(std::tgamma(0.25), 2) / (4.0 * std::pow(std::numbers::pi, 1.5));
    for (const auto& [kind, n] : {std::pair{realize::realization_kind::combline, 3},
                                  std::pair{realize::realization_kind::interdigital, 4}}) {
        SCOPED_TRACE(std::string(realize::kind_name(kind)) + " n " + std::to_string(n));
        const design::filter_spec f = chebyshev(n, 1000.0, 50.0);
        const realize::realization r = realized(f, kind);
        const fdtd_mesh m = mesh_for(r, model_band_of(f).high, mesh_level::coarse);
        EXPECT_NEAR(2.0 * square_radius * m.wire_side, r.tap_wire_diameter, 1e-4);
        const std::array<int, 2> tapped{0, n - 1};
        for (std::size_t k = 0; k < 2; ++k) {
            const int wall = r.rod_short_end[std::size_t(tapped[k])];
            EXPECT_EQ(wall, kind == realize::realization_kind::interdigital && k == 1 ? 1 : 0);
            const double wall_z = wall == 0 ? 0.0 : r.housing_length;
            EXPECT_NEAR(std::fabs(m.tap_z[k] - wall_z), r.tap_height[k], 1e-12) << "tap " << k;
            for (const double face :
                 {m.tap_z[k] - m.wire_side / 2.0, m.tap_z[k] + m.wire_side / 2.0})
                EXPECT_NEAR(*std::min_element(m.z.begin(), m.z.end(),
                                              [&](double a, double b) {
                                                  return std::fabs(a - face) < std::fabs(b - face);
                                              }),
                            face, 1e-9);
        }
    }
}

}  // namespace
}  // namespace brantover::fullwave
