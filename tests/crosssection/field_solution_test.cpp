#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "crosssection/cross_section.hpp"
#include "crosssection/housing_green.hpp"

namespace brantover::crosssection {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double eta0 = 376.730313668;  // ohm

// Complete elliptic integral of the first kind by the arithmetic-geometric
// mean: K(k) = pi / (2 agm(1, k')).
double elliptic_k(double k) {
    double a = 1.0, g = std::sqrt(1.0 - k * k);
    for (int i = 0; i < 40; ++i) {  // converges quadratically: a handful are enough
        const double m = 0.5 * (a + g);
        g = std::sqrt(a * g);
        a = m;
    }
    return pi / (2.0 * a);
}

// C / eps0 = 4 K(k) / K(k') of a stripline whose conformal map has modulus k.
double mapped_capacitance(double k) {
    return 4.0 * elliptic_k(k) / elliptic_k(std::sqrt(1.0 - k * k));
}

cross_section round_rods(double width, double height, std::vector<double> x,
                         std::vector<double> d) {
    cross_section s;
    s.width = width;
    s.height = height;
    s.x = std::move(x);
    s.size = std::move(d);
    return s;
}

cross_section bars(double width, double height, double thickness, std::vector<double> x,
                   std::vector<double> w) {
    cross_section s = round_rods(width, height, std::move(x), std::move(w));
    s.shape = rod_shape::bar;
    s.bar_thickness = thickness;
    return s;
}

// A round rod centred in a square housing of side D: Z0 = 59.95 ln(1.0787 D/d)
// ohm, which holds to about 0.05 % up to d/D = 0.5.
TEST(FieldSolution, RoundRodCentredInASquare) {
    for (const double ratio : {0.05, 0.1, 0.2, 0.3, 0.4, 0.5}) {
        const field_solution f =
            solve_cross_section(round_rods(20.0, 20.0, {10.0}, {20.0 * ratio}));
        const double z0 = eta0 / f.capacitance(0, 0);
        EXPECT_NEAR(z0 / (59.95 * std::log(1.0787 / ratio)), 1.0, 5e-4) << "d/D " << ratio;
    }
}

// A flat strip of width w between covers b apart: C / eps0 = 4 K(k) / K(k')
// with k = tanh(pi w / 2b). Side walls 40 b away play no part. The strip's
// edges are sampled as they are singular, so the agreement is far better
// than the 0.2 % asked of the solver.
TEST(FieldSolution, FlatStripBetweenCovers) {
    for (const double w : {0.05, 0.3, 1.0, 3.0}) {
        const field_solution f = solve_cross_section(bars(80.0, 1.0, 0.0, {40.0}, {w}));
        const double exact = mapped_capacitance(std::tanh(pi * w / 2.0));
        EXPECT_NEAR(f.capacitance(0, 0) / exact, 1.0, 1e-8) << "w/b " << w;
    }
}

// Two flat strips edge to edge (Cohn): the even and odd modes map with
// k_e = tanh(pi w / 2b) tanh(pi (w + s) / 2b), k_o = tanh(pi w / 2b) coth(...),
// and with C_e, C_o per strip the Maxwell matrix is
// C11 = (C_e + C_o) / 2, C12 = (C_e - C_o) / 2.
TEST(FieldSolution, EdgeCoupledFlatStrips) {
    for (const double w : {0.2, 0.6, 1.2})
        for (const double gap : {0.05, 0.2, 0.8}) {
            const double shift = (w + gap) / 2.0;
            const field_solution f =
                solve_cross_section(bars(80.0, 1.0, 0.0, {40.0 - shift, 40.0 + shift}, {w, w}));
            const double te = std::tanh(pi * w / 2.0), tc = std::tanh(pi * (w + gap) / 2.0);
            const double even = mapped_capacitance(te * tc), odd = mapped_capacitance(te / tc);
            EXPECT_NEAR(f.capacitance(0, 0) / ((even + odd) / 2.0), 1.0, 1e-8)
                << "w " << w << " s " << gap;
            EXPECT_NEAR(f.capacitance(0, 1) / ((even - odd) / 2.0), 1.0, 1e-8)
                << "w " << w << " s " << gap;
            EXPECT_DOUBLE_EQ(f.capacitance(0, 1), f.capacitance(1, 0));
        }
}

// Every field line from a rod ends on another rod or on the housing: the
// integrated wall charge, which the loss integrals are made of, is minus the
// column sums of C, for round rods and bars, near the walls and apart.
TEST(FieldSolution, WallChargeBalancesTheRods) {
    solve_request r;
    r.charge_square = true;
    for (const cross_section& s :
         {round_rods(4.0, 1.0, {0.5, 1.4, 2.6, 3.5}, {0.3, 0.5, 0.45, 0.35}),
          round_rods(1.0, 1.0, {0.5}, {0.8}),
          bars(3.0, 1.0, 0.25, {0.45, 1.5, 2.5}, {0.5, 0.7, 0.3})}) {
        const field_solution f = solve_cross_section(s, r);
        for (Eigen::Index k = 0; k < f.capacitance.cols(); ++k) {
            EXPECT_NEAR(f.wall_charge(k), -f.capacitance.col(k).sum(), 1e-8 * f.capacitance(k, k));
            EXPECT_GT(f.capacitance(k, k), 0.0);
            for (Eigen::Index l = 0; l < f.capacitance.rows(); ++l) {
                if (l != k) {
                    EXPECT_LT(f.capacitance(l, k), 0.0);
                }
            }
        }
    }
}

// How C moves with each dimension, from the surface charge, against central
// differences of C itself. The square of the charge in a bar's corners
// converges more slowly than the charge.
TEST(FieldSolution, DerivativesMatchDifferences) {
    solve_request r;
    r.derivatives = true;
    for (const cross_section& s : {round_rods(3.2, 1.0, {0.5, 1.45, 2.7}, {0.4, 0.45, 0.35}),
                                   bars(3.0, 1.0, 0.2, {0.55, 1.5, 2.45}, {0.5, 0.6, 0.4})}) {
        const field_solution f = solve_cross_section(s, r);
        const double within = s.shape == rod_shape::round ? 1e-7 : 1e-4;
        const double h = 1e-5;
        const auto difference = [&](auto change) {
            cross_section up = s, down = s;
            change(up, h);
            change(down, -h);
            return Eigen::MatrixXd(
                (solve_cross_section(up).capacitance - solve_cross_section(down).capacitance) /
                (2.0 * h));
        };
        const double scale = f.capacitance.norm();
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            const Eigen::MatrixXd by_size =
                difference([&](cross_section& c, double d) { c.size[i] += d; });
            const Eigen::MatrixXd by_x =
                difference([&](cross_section& c, double d) { c.x[i] += d; });
            EXPECT_LT((f.d_size[i] - by_size).norm(), within * scale) << "size " << i;
            EXPECT_LT((f.d_x[i] - by_x).norm(), within * scale) << "x " << i;
        }
        const Eigen::MatrixXd by_width =
            difference([&](cross_section& c, double d) { c.width += d; });
        EXPECT_LT((f.d_width - by_width).norm(), within * scale);
    }
}

// The charge-square integral over all metal is Wheeler's incremental
// inductance rule in disguise: it is how C grows when every metal surface,
// rods and walls, moves into the field by the same small distance.
TEST(FieldSolution, ChargeSquareIsTheGrowthOfCWithAllMetal) {
    solve_request r;
    r.charge_square = true;
    for (const cross_section& s : {round_rods(3.0, 1.0, {0.6, 1.5, 2.4}, {0.35, 0.4, 0.35}),
                                   bars(2.0, 1.0, 0.3, {0.6, 1.4}, {0.5, 0.5})}) {
        const field_solution f = solve_cross_section(s, r);
        const auto grown = [&](double d) {
            cross_section c = s;
            c.width -= 2.0 * d;
            c.height -= 2.0 * d;
            for (std::size_t i = 0; i < c.x.size(); ++i) {
                c.x[i] -= d;
                c.size[i] += 2.0 * d;
            }
            if (c.shape == rod_shape::bar) c.bar_thickness += 2.0 * d;
            return solve_cross_section(c).capacitance;
        };
        const double h = 1e-5;
        const Eigen::MatrixXd growth = (grown(h) - grown(-h)) / (2.0 * h);
        EXPECT_LT((f.charge_square - growth).norm(), 1e-4 * f.charge_square.norm());
    }
}

// The housing's kernel: zero on every wall, symmetric, and its smooth part
// the kernel plus the free-space logarithm, near and far (past the reach of
// the side walls' images too).
TEST(FieldSolution, HousingKernel) {
    const housing_green g(30.0, 1.0);
    const point source(3.0, 0.4);
    for (const point wall : {point(0.0, 0.3), point(30.0, 0.7), point(5.0, 0.0), point(29.0, 1.0)})
        EXPECT_NEAR(g.potential(wall, source), 0.0, 1e-15);
    for (const point z : {point(3.1, 0.45), point(4.0, 0.6), point(20.0, 0.5), point(29.5, 0.2)}) {
        EXPECT_NEAR(g.potential(z, source), g.potential(source, z), 1e-15);
        EXPECT_NEAR(g.regular(z, source),
                    g.potential(z, source) + std::log(std::abs(z - source)) / (2.0 * pi), 1e-13);
    }
}

// Rods a dozen housing heights apart no longer see each other: each is the
// rod alone, however wide the housing.
TEST(FieldSolution, FarRodsAreEachTheRodAlone) {
    for (const rod_shape shape : {rod_shape::round, rod_shape::bar}) {
        cross_section alone = bars(30.0, 1.0, 0.2, {15.0}, {0.6});
        alone.shape = shape;
        cross_section pair = bars(30.0, 1.0, 0.2, {2.0, 14.0}, {0.6, 0.6});
        pair.shape = shape;
        const double single = solve_cross_section(alone).capacitance(0, 0);
        const field_solution f = solve_cross_section(pair);
        EXPECT_NEAR(f.capacitance(1, 1) / single, 1.0, 1e-9);
        EXPECT_LT(std::fabs(f.capacitance(0, 1)), 1e-12 * single);
    }
}

TEST(FieldSolution, RefusesRodsThatDoNotFit) {
    struct refusal {
        cross_section s;
        std::string message;
    };
    const refusal cases[] = {
        {round_rods(3.0, 1.0, {0.6, 1.5}, {0.5, 1.0}), "rod 2 does not fit between the covers"},
        {round_rods(3.0, 1.0, {0.2, 1.5}, {0.5, 0.5}), "rod 1 does not fit between the side walls"},
        {round_rods(3.0, 1.0, {0.6, 1.0, 2.0}, {0.4, 0.4, 0.4}), "rod 1 touches rod 2"},
        {bars(3.0, 1.0, 1.0, {1.5}, {0.5}),
         "the bars' thickness must be at least 0 and below the housing height"},
        {round_rods(3.0, 1.0, {1.5}, {std::nan("")}),
         "rod 1 needs a positive size and a finite position"},
        {round_rods(0.0, 1.0, {1.5}, {0.5}), "the housing needs a positive width and height"},
    };
    for (const refusal& c : cases) {
        std::string error;
        EXPECT_FALSE(check_cross_section(c.s, error));
        EXPECT_EQ(error, c.message);
    }
    std::string error;
    EXPECT_TRUE(check_cross_section(bars(3.0, 1.0, 0.0, {0.6, 1.5}, {0.5, 0.5}), error)) << error;
}

}  // namespace
}  // namespace brantover::crosssection
