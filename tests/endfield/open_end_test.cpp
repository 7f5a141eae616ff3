#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "endfield/graded_lines.hpp"
#include "endfield/grid_laplace.hpp"
#include "endfield/open_end.hpp"

namespace brantover::endfield {
namespace {

// A square bar of side w alone in a housing five times as wide and high,
// its open end `gap` from the end wall.
open_ends square_bar(double w, double gap, bool column) {
    open_ends e;
    e.row.width = e.row.height = 5.0 * w;
    e.row.shape = crosssection::rod_shape::bar;
    e.row.bar_thickness = w;
    e.row.x = {2.5 * w};
    e.row.size = {w};
    e.rod_length = 3.0 * w;
    e.housing_length = e.rod_length + gap;
    e.short_end = {0};
    e.column = {column};
    return e;
}

// The cross-section of a round rod of diameter d centred in a square
// housing of side D, graded from `across` cells over the rod; y up to y_to.
grid rod_in_square(double D, double d, int across, double y_to) {
    const double h = d / across;
    grid g;
    g.x = graded_lines(0.0, D, {D / 2 - d / 2, D / 2, D / 2 + d / 2},
                       {{D / 2 - d / 2, D / 2 + d / 2, h}}, D / 10.0, 1.2);
    g.y = y_to == D
              ? g.x
              : graded_lines(0.0, y_to, {D / 2 - d / 2}, {{D / 2 - d / 2, y_to, h}}, D / 10.0, 1.2);
    g.z = {0.0};
    return g;
}

// The grid's finite differences against exact results: a parallel-plate
// capacitor (eps0 A / d on any grid, the sides a plane the field does not
// cross) and the round rod centred in a square housing, a uniform line along
// z (59.95 ln(1.0787 D / d) ohm: C / eps0 = 376.73 / Z per unit length), to
// 1 % on a graded grid of 24 cells across the rod.
TEST(GridLaplace, AgainstExactResults) {
    {
        grid g;
        g.x = graded_lines(0.0, 3.0, {}, {{0.0, 3.0, 0.5}}, 0.5, 1.3);
        g.y = graded_lines(0.0, 2.0, {}, {{0.0, 2.0, 0.25}}, 0.25, 1.3);
        g.z = graded_lines(0.0, 0.7, {}, {{0.0, 0.7, 0.05}}, 0.05, 1.3);
        std::vector<bool> held(g.nodes(), false);
        std::vector<double> v(g.nodes(), 0.0);
        for (std::size_t j = 0; j < g.y.size(); ++j)
            for (std::size_t i = 0; i < g.x.size(); ++i) {
                held[g.node(i, j, g.z.size() - 1)] = true;
                v[g.node(i, j, g.z.size() - 1)] = 1.0;
            }
        const laplace_system plates(g, {false, false, false, false, true, false}, held);
        const std::vector<double> q = plates.charges(v, 1e-12);
        double top = 0.0;
        for (std::size_t j = 0; j < g.y.size(); ++j)
            for (std::size_t i = 0; i < g.x.size(); ++i) top += q[g.node(i, j, g.z.size() - 1)];
        EXPECT_NEAR(top, 3.0 * 2.0 / 0.7, 1e-9);
    }
    {
        // The staircase of a round rod on a grid is thinner than the rod by
        // a part of a cell: the error falls as the cell, and two grids
        // extrapolated (Richardson) leave it to within 0.5 %.
        const double D = 20.0, d = 8.0;
        const auto per_length = [&](int across) {
            const grid g = rod_in_square(D, d, across, D);
            std::vector<bool> held(g.nodes(), false);
            std::vector<double> v(g.nodes(), 0.0);
            for (std::size_t j = 0; j < g.y.size(); ++j)
                for (std::size_t i = 0; i < g.x.size(); ++i) {
                    const double dx = g.x[i] - D / 2, dy = g.y[j] - D / 2;
                    if (dx * dx + dy * dy <= d * d / 4 * (1 + 1e-9)) {
                        held[g.node(i, j, 0)] = true;
                        v[g.node(i, j, 0)] = 1.0;
                    }
                }
            const laplace_system line(g, {true, true, true, true, false, false}, held);
            const std::vector<double> q = line.charges(v, 1e-12);
            double total = 0.0;
            for (std::size_t n = 0; n < g.nodes(); ++n)
                if (v[n] == 1.0) total += q[n];
            return total;
        };
        const double exact = 376.730313 / (59.9585 * std::log(1.0787 * D / d));
        const double c24 = per_length(24), c48 = per_length(48);
        EXPECT_LT(c24, c48);
        EXPECT_LT(c48, exact);
        EXPECT_NEAR((2.0 * c48 - c24) / exact, 1.0, 0.005);
    }
}

// Conjugate gradients that stop short of the tolerance (a potential that is
// not a number: no residual ever falls below it) are said, with what they
// reached, and no charges handed on; the same system solves where they can.
TEST(GridLaplace, AStalledSolutionIsSaidNotReturned) {
    const double D = 20.0, d = 8.0;
    const grid g = rod_in_square(D, d, 12, D);
    std::vector<bool> held(g.nodes(), false);
    std::vector<double> v(g.nodes(), 0.0);
    for (std::size_t j = 0; j < g.y.size(); ++j)
        for (std::size_t i = 0; i < g.x.size(); ++i) {
            const double dx = g.x[i] - D / 2, dy = g.y[j] - D / 2;
            if (dx * dx + dy * dy <= d * d / 4)
                held[g.node(i, j, 0)] = true, v[g.node(i, j, 0)] = 1;
        }
    const laplace_system line(g, {true, true, true, true, false, false}, held);
    std::vector<double> stalls = v;
    for (std::size_t n = 0; n < g.nodes(); ++n)
        if (held[n]) {
            stalls[n] = std::nan("");
            break;
        }
    try {
        line.charges(stalls, 1e-12);
        ADD_FAILURE() << "charges handed on from a stalled solution";
    } catch (const field_not_solved& e) {
        const std::string what = e.what();
        EXPECT_TRUE(what.starts_with("the finite-difference field (conjugate gradients on "))
            << what;
        EXPECT_NE(what.find(" iterations at a relative residual of nan, short of 1e-12"),
                  std::string::npos)
            << what;
    }
    double total = 0.0;
    const std::vector<double> q = line.charges(v, 1e-12);
    for (std::size_t n = 0; n < g.nodes(); ++n) total += v[n] * q[n];
    // The staircase thinner than the rod by a part of a cell: a little low.
    const double exact = 376.730313 / (59.9585 * std::log(1.0787 * D / d));
    EXPECT_LT(total, exact);
    EXPECT_GT(total, 0.9 * exact);
}

// A magnetic scalar potential around bodies its flux does not enter: the
// round rod centred in a square housing, carrying 1 A, its return on the
// walls. Over the lower half, the plane y = D/2 held at +-1/4 A either side
// of the rod, L / mu0 = 2 (held potentials times fluxes) per unit length,
// exactly ln(1.0787 D / d) / (2 pi) (the line of 59.95 ln(1.0787 D / d)
// ohm); the staircase, now the rod's outer one, errs low by a part of a
// cell, and two grids extrapolated leave it within 0.5 %.
TEST(GridLaplace, BodiesTheFieldDoesNotEnter) {
    const double D = 20.0, d = 8.0;
    const auto per_length = [&](int across) {
        const grid g = rod_in_square(D, d, across, D / 2);
        std::vector<bool> held(g.nodes(), false), rod(g.nodes(), false);
        std::vector<double> v(g.nodes(), 0.0);
        for (std::size_t j = 0; j < g.y.size(); ++j)
            for (std::size_t i = 0; i < g.x.size(); ++i) {
                const std::size_t n = g.node(i, j, 0);
                const double dx = g.x[i] - D / 2, dy = g.y[j] - D / 2;
                rod[n] = dx * dx + dy * dy <= d * d / 4 * (1 + 1e-9);
                if (!rod[n] && j + 1 == g.y.size()) {
                    held[n] = true;
                    v[n] = dx < 0.0 ? 0.25 : -0.25;
                }
            }
        const laplace_system field(g, {false, false, false, false, false, false}, held, rod);
        const std::vector<double> q = field.charges(v, 1e-12);
        double sum = 0.0;
        for (std::size_t n = 0; n < g.nodes(); ++n) sum += v[n] * q[n];
        return 2.0 * sum;
    };
    const double exact = std::log(1.0787 * D / d) / (2.0 * std::numbers::pi);
    const double l24 = per_length(24), l48 = per_length(48);
    EXPECT_LT(l24, l48);
    EXPECT_LT(l48, exact);
    EXPECT_NEAR((2.0 * l48 - l24) / exact, 1.0, 0.005);
}

// The open end close to its wall is a parallel-plate capacitor, eps0 w^2 /
// gap, with the fringing of its rim on top: at a gap of w / 40 the rim adds
// about a quarter ((eps0 / pi)(1 + ln(2 pi b / gap)) per length of rim
// against 40 eps0 w; refined grids settle near that, as measured in
// docs/measured-figures.md), and with the loading capacitance's column
// across the gap the end holds the same field. At a gap of w / 4 the 10
// cells across the end the realization takes are within 4 % of 16 (and
// close to 40: docs/measured-figures.md).
TEST(OpenEnd, ParallelPlateLimitAndRefinement) {
    const double w = 1.0, gap = w / 40.0;
    for (const bool column : {false, true}) {
        SCOPED_TRACE(column ? "column" : "bare");
        const double c = open_end_capacitance(square_bar(w, gap, column), 10)(0, 0);
        const double plates = w * w / gap;
        EXPECT_GT(c / plates, 1.15);
        EXPECT_LT(c / plates, 1.45);
    }
    const open_ends apart = square_bar(w, w / 4.0, true);
    const double coarse = open_end_capacitance(apart, 10)(0, 0);
    const double fine = open_end_capacitance(apart, 16)(0, 0);
    EXPECT_GT(coarse, fine);
    EXPECT_NEAR(coarse / fine, 1.0, 0.04);
}

// Round rods: each is drawn on its end's grid with the diameter whose
// staircase holds the rod's own capacitance per unit length, so that the
// end's field is that of the rod and not of its thinner staircase. Three
// rods of a combline row, loading columns across their gaps: 10 cells across
// the rods agree with 28 to 1 % (the rods as built drifted up from 10 to 28
// cells, and on to 56: docs/measured-figures.md).
TEST(OpenEnd, RoundRodsConvergeAtTenCells) {
    open_ends e;
    e.row.width = 78.85;
    e.row.height = 25.0;
    e.row.x = {12.5, 39.425, 66.35};
    e.row.size = {9.01, 9.805, 9.01};
    e.rod_length = 37.474;
    e.housing_length = e.rod_length + 6.25;
    e.short_end = {0, 0, 0};
    e.column = {true, true, true};
    const Eigen::MatrixXd coarse = open_end_capacitance(e, 10), fine = open_end_capacitance(e, 28);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(coarse(i, i) / fine(i, i), 1.0, 0.01);
    }
    EXPECT_NEAR(coarse(0, 1) / fine(0, 1), 1.0, 0.05);
}

// The diameter a rod is drawn with moves its staircase smoothly: an
// interdigital row whose end rods, drawn thicker, pass its neighbours'
// diameter (where the grid once changed its lines, and the end's
// capacitance jumped for a micrometre: docs/measured-figures.md).
TEST(OpenEnd, AThickerRodMovesItsEndSmoothly) {
    const auto end_of_rod_1 = [](double d) {
        open_ends e;
        e.row.width = 107.282;
        e.row.height = 25.0;
        e.row.x = {12.5, 31.751, 53.641, 75.531, 94.782};
        e.row.size = {d, 9.356, 9.506, 9.356, d};
        e.rod_length = 67.882;
        e.housing_length = e.rod_length + 6.25;
        e.short_end = {0, 1, 0, 1, 0};
        e.column.assign(5, false);
        return open_end_capacitance(e, 10)(0, 0);
    };
    const double thinner = end_of_rod_1(8.750), thicker = end_of_rod_1(8.751);
    EXPECT_GT(thicker, thinner);
    EXPECT_LT(thicker / thinner - 1.0, 1e-3);
}

}  // namespace
}  // namespace brantover::endfield
