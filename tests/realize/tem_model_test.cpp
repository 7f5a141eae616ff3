#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "realize/physics.hpp"
#include "realize/tem_model.hpp"

namespace brantover::realize {
namespace {

using cplx = std::complex<double>;
constexpr double pi = std::numbers::pi;
const cplx j(0.0, 1.0);

// One rod between two covers: a line of Z0 = eta0 / C ohm, l long, shorted
// at z = 0, its open end loaded by c_load, both ports tapped onto it at h.
tem_structure single_rod(double c_per_eps0, double l, double h, double c_load) {
    tem_structure t;
    t.capacitance = Eigen::MatrixXd::Constant(1, 1, eps0 * c_per_eps0);
    t.length = l;
    t.short_end = {0};
    t.loading = {c_load};
    t.ports = {tem_port{0, h}, tem_port{0, h}};
    return t;
}

// Two ports on one node see the node's admittance Y in shunt:
// S21 = 2 / (2 + Y Z0), S11 = -Y Z0 / (2 + Y Z0). The admittance of the
// tapped, loaded line is that of its two parts, each by the telegrapher's
// closed form: below the tap a shorted line, above it a line ending in the
// loading capacitance (with loss, in a short of impedance Rs Z0 / eta0 and
// with the line's own gamma and Zc).
TEST(TemModel, SingleRodMatchesTheLineClosedForm) {
    const double c = 5.0, l = 0.04, h = 0.006, load = 1.5e-12;
    const double z0 = eta0 / c;
    for (const double sigma : {0.0, 5.8e7})
        for (const double f : {0.3e9, 0.95e9, 1.0e9, 1.7e9, 4.1e9}) {
            tem_structure t = single_rod(c, l, h, load);
            cplx gamma = j * 2.0 * pi * f / light_speed, zc = z0, z_short = 0.0;
            if (sigma > 0.0) {
                // One conductor: R per unit length Rs M / C^2 with M the
                // charge square of a line whose charge is all on the rod
                // surface of perimeter p: M = C^2 / p.
                const double perimeter = 0.03;
                t.conductivity = sigma;
                t.resistance = Eigen::MatrixXd::Constant(1, 1, 1.0 / perimeter);
                t.end_wall = Eigen::MatrixXd::Constant(1, 1, 1.0 / c);
                const double rs = surface_resistance(f, sigma), w = 2.0 * pi * f;
                const cplx series = rs / perimeter + j * w * z0 / light_speed;
                const cplx shunt = j * w / (z0 * light_speed);
                gamma = std::sqrt(series * shunt);
                zc = std::sqrt(series / shunt);
                z_short = rs / c;
            }
            const auto through = [&](cplx z_end, double s) {
                const cplx th = std::tanh(gamma * s);
                return zc * (z_end + zc * th) / (zc + z_end * th);
            };
            const cplx below = 1.0 / through(z_short, h);
            const cplx above = 1.0 / through(1.0 / (j * 2.0 * pi * f * load), l - h);
            const cplx yz = (below + above) * reference_ohm;
            const design::s_params s = tem_model(t, true).response(f);
            EXPECT_LT(std::abs(s.s21 - 2.0 / (2.0 + yz)), 1e-9) << f << " " << sigma;
            EXPECT_LT(std::abs(s.s11 + yz / (2.0 + yz)), 1e-9) << f << " " << sigma;

            // Offset from the far wall (an interdigital rod): near its short
            // the rod stands alone, a line of another impedance, and the
            // housing is longer than the rod by the offset, which changes
            // nothing above the open end.
            const double offset = 0.004, c_alone = 4.2;
            tem_structure stepped = t;
            stepped.offset = offset;
            stepped.alone = {Eigen::MatrixXd::Constant(1, 1, eps0 * c_alone),
                             Eigen::MatrixXd::Zero(1, 1)};
            const double z_alone = eta0 / c_alone, w = 2.0 * pi * f;
            const cplx series_alone = gamma * zc + j * w * (z_alone - z0) / light_speed;
            const cplx shunt_alone = j * w / (z_alone * light_speed);
            const cplx gamma_alone = std::sqrt(series_alone * shunt_alone);
            const cplx zc_alone = std::sqrt(series_alone / shunt_alone);
            const cplx th = std::tanh(gamma_alone * offset);
            const cplx at_step = zc_alone * (z_short + zc_alone * th) / (zc_alone + z_short * th);
            const cplx yz_stepped = (1.0 / through(at_step, h - offset) + above) * reference_ohm;
            const design::s_params st = tem_model(stepped, true).response(f);
            EXPECT_LT(std::abs(st.s21 - 2.0 / (2.0 + yz_stepped)), 1e-9) << f << " " << sigma;
            EXPECT_LT(std::abs(st.s11 + yz_stepped / (2.0 + yz_stepped)), 1e-9)
                << f << " " << sigma;

            // Tap wires: from each port a line of the wire, then the
            // junction's (negative) inductance in series, to the tap; the
            // chain's ABCD matrices give S21 = 2 / (A + B / 50 + 50 C + D).
            if (sigma > 0.0) continue;
            const double zw = 190.0, lw = 0.008, lj = -0.7e-9, bl = w * lw / light_speed;
            tem_structure wired = t;
            wired.wires = {tap_wire{zw, lw, lj}, tap_wire{zw, lw, lj}};
            using abcd = Eigen::Matrix2cd;
            abcd line, series, shunt;
            line << std::cos(bl), j * zw * std::sin(bl), j * std::sin(bl) / zw, std::cos(bl);
            series << 1.0, j * w * lj, 0.0, 1.0;
            shunt << 1.0, 0.0, yz / reference_ohm, 1.0;
            const abcd m = line * series * shunt * series * line;
            const cplx s21 =
                2.0 / (m(0, 0) + m(0, 1) / reference_ohm + m(1, 0) * reference_ohm + m(1, 1));
            EXPECT_LT(std::abs(tem_model(wired, false).response(f).s21 - s21), 1e-9) << f;
        }
}

// Three coupled rods, combline and interdigital, mirror-symmetric or not:
// without loss the structure neither makes nor loses power, reads the same
// both ways, and its even/odd halves agree with the whole nodal solution
// (taken here as the lossy path with a conductor so good it loses nothing
// that shows).
TEST(TemModel, LosslessStructuresConservePowerAndHalvesAgree) {
    Eigen::MatrixXd c(4, 4);
    c << 6.0, -0.5, -0.02, -0.001, -0.5, 6.2, -0.45, -0.02, -0.02, -0.45, 6.2, -0.5, -0.001, -0.02,
        -0.5, 6.0;
    // Interdigital rods offset along z: near each wall the rods shorted to it
    // alone, with a row of their own.
    const auto alone = [&](const std::vector<int>& short_end, int wall) -> Eigen::MatrixXd {
        Eigen::MatrixXd a = Eigen::MatrixXd::Zero(4, 4);
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k)
                if (short_end[std::size_t(i)] == wall && short_end[std::size_t(k)] == wall)
                    a(i, k) = i == k ? 5.5 : -0.03;
        return eps0 * a;
    };
    for (const int flip : {0, 1})
        for (const double offset : {0.0, 0.006})
            for (const bool mirrored : {true, false}) {
                SCOPED_TRACE(testing::Message() << "flip " << flip << " offset " << offset
                                                << (mirrored ? " mirrored" : ""));
                tem_structure t;
                t.capacitance = eps0 * c;
                t.length = 0.05;
                t.short_end = flip ? std::vector<int>{0, 1, 0, 1} : std::vector<int>{0, 0, 0, 0};
                t.loading = {1.2e-12, 1.1e-12, 1.1e-12, mirrored ? 1.2e-12 : 1.3e-12};
                t.offset = offset;
                t.alone = {alone(t.short_end, 0), alone(t.short_end, 1)};
                const double h = 0.008;
                t.ports = {tem_port{0, h}, tem_port{3, flip ? t.length + offset - h : h}};
                tem_structure nearly_lossless = t;
                nearly_lossless.conductivity = 1e30;
                nearly_lossless.resistance = Eigen::MatrixXd::Identity(4, 4);
                nearly_lossless.end_wall = Eigen::MatrixXd::Identity(4, 4);
                const tem_model lossless(t, false), whole(nearly_lossless, true);
                for (double f = 0.2e9; f < 6e9; f += 0.0731e9) {
                    const design::s_params s = lossless.response(f);
                    EXPECT_NEAR(std::norm(s.s11) + std::norm(s.s21), 1.0, 1e-11) << f;
                    EXPECT_NEAR(std::norm(s.s22) + std::norm(s.s12), 1.0, 1e-11) << f;
                    EXPECT_LT(std::abs(s.s21 - s.s12), 1e-11) << f;
                    const design::s_params w = whole.response(f);
                    EXPECT_LT(std::abs(s.s11 - w.s11) + std::abs(s.s21 - w.s21), 1e-8) << f;
                }
            }
}

// The open ends' voltages give the change of S by a capacitance at an open
// end to the housing, -2 j w dC v(i, q) v(i, p) / g0: against the
// difference of two lossy models 1e-17 F apart, on rods with their loading
// behind the gaps, fringing among the ends, and taps through wires.
TEST(TemModel, OpenEndVoltagesGiveTheScrewsDerivative) {
    Eigen::MatrixXd c(3, 3);
    c << 6.0, -0.5, -0.02, -0.5, 6.2, -0.5, -0.02, -0.5, 6.0;
    tem_structure t;
    t.capacitance = eps0 * c;
    t.length = 0.04;
    t.short_end = {0, 0, 0};
    t.loading = {1.2e-12, 1.1e-12, 1.25e-12};
    t.ports = {tem_port{0, 0.009}, tem_port{2, 0.008}};
    t.end_capacitance =
        1e-12 * Eigen::MatrixXd{{0.3, -0.01, 0.0}, {-0.01, 0.35, -0.01}, {0.0, -0.01, 0.3}};
    t.gap_inductance =
        1e-9 * Eigen::MatrixXd{{1.7, 0.05, 0.0}, {0.05, 1.7, 0.05}, {0.0, 0.05, 1.7}};
    t.wires = {tap_wire{120.0, 0.008, -0.2e-9}, tap_wire{120.0, 0.008, -0.2e-9}};
    t.conductivity = 5.8e7;
    t.resistance = Eigen::MatrixXd::Identity(3, 3) * 30.0;
    t.end_wall = Eigen::MatrixXd::Identity(3, 3);
    const tem_model model(t, true);
    ASSERT_TRUE(model.valid()) << model.error();
    constexpr double dc = 1e-17;
    for (const double f : {0.9e9, 1.0e9, 1.07e9}) {
        Eigen::MatrixXcd v;
        const design::s_params s = model.response(f, v);
        const design::s_params plain = model.response(f);
        EXPECT_LT(std::abs(s.s21 - plain.s21) + std::abs(s.s11 - plain.s11), 1e-12);
        for (int i = 0; i < 3; ++i) {
            tem_structure more = t;
            more.end_capacitance(i, i) += dc;
            const design::s_params m = tem_model(more, true).response(f);
            const cplx by = -2.0 * j * 2.0 * pi * f * dc * 50.0;
            const cplx expected[3] = {by * v(i, 0) * v(i, 0), by * v(i, 0) * v(i, 1),
                                      by * v(i, 1) * v(i, 1)};
            const cplx found[3] = {m.s11 - s.s11, m.s21 - s.s21, m.s22 - s.s22};
            for (int q = 0; q < 3; ++q)
                EXPECT_NEAR(std::abs(found[q] - expected[q]), 0.0,
                            1e-3 * std::abs(expected[q]) + 1e-14)
                    << "f " << f << " rod " << i << " entry " << q;
        }
    }
}

// Loading capacitances behind the gaps' coupled inductance L add, at the
// open ends, the branches' admittance -j X^-1 with X = w L - (w C)^-1; a
// negative capacitance (what the rods' length is to give) stays a plain
// susceptance j w c. Checked against the matrix inverse itself, at
// frequencies around the branches' series resonances.
TEST(TemModel, LoadingBehindTheGapsAddsTheBranchesInverse) {
    Eigen::MatrixXd c(4, 4);
    c << 6.0, -0.5, -0.02, -0.001, -0.5, 6.2, -0.45, -0.02, -0.02, -0.45, 6.2, -0.5, -0.001, -0.02,
        -0.5, 6.0;
    tem_structure t;
    t.capacitance = eps0 * c;
    t.length = 0.05;
    t.short_end = {0, 0, 0, 0};
    t.loading = {1.2e-12, -0.05e-12, 0.4e-12, 2.5e-12};
    t.ports = {tem_port{0, 0.008}, tem_port{3, 0.008}};
    Eigen::MatrixXd l(4, 4);
    l << 3.0, 0.9, 0.2, 0.05, 0.9, 2.6, 0.8, 0.2, 0.2, 0.8, 2.8, 0.7, 0.05, 0.2, 0.7, 3.1;
    t.gap_inductance = 1e-9 * l;
    tem_structure bare = t;
    bare.gap_inductance.resize(0, 0);
    bare.loading = {0.0, t.loading[1], 0.0, 0.0};
    const std::vector<int> loaded{0, 2, 3};
    for (const double f : {0.4e9, 1.0e9, 2.2e9, 2.9e9, 3.3e9, 5.0e9}) {
        const double w = 2.0 * pi * f;
        Eigen::MatrixXd x(3, 3);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                x(r, k) =
                    w * t.gap_inductance(loaded[std::size_t(r)], loaded[std::size_t(k)]) -
                    (r == k ? 1.0 / (w * t.loading[std::size_t(loaded[std::size_t(r)])]) : 0.0);
        const Eigen::MatrixXd branches = x.fullPivLu().inverse();
        const Eigen::MatrixXcd added = tem_model(t, false).open_end_admittance(f) -
                                       tem_model(bare, false).open_end_admittance(f);
        const double scale = branches.cwiseAbs().maxCoeff();
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) {
                const auto at = [&](int i) {
                    return std::find(loaded.begin(), loaded.end(), i) - loaded.begin();
                };
                const bool both = at(r) < 3 && at(k) < 3;
                const double expected = both ? -branches(at(r), at(k)) : 0.0;
                EXPECT_NEAR(added(r, k).real(), 0.0, 1e-9 * scale) << f;
                EXPECT_NEAR(added(r, k).imag(), expected, 1e-9 * scale) << f << " " << r << k;
            }
    }
}

// A structure whose sizes, lengths or values do not make a model is refused
// whole: the model says why, gives NaN for its response and an empty
// admittance matrix, and touches nothing it was not given (an empty
// structure, as a failed realization leaves, included).
TEST(TemModel, RefusesAStructureItCannotBeMadeOf) {
    const tem_structure good = single_rod(5.0, 0.04, 0.006, 1.5e-12);
    {
        const tem_model m(good, true);
        ASSERT_TRUE(m.valid()) << m.error();
        EXPECT_TRUE(std::isfinite(std::abs(m.response(1e9).s21)));
    }
    struct broken {
        const char* what;
        void (*spoil)(tem_structure&);
    } const cases[] = {
        {"empty", [](tem_structure& t) { t = tem_structure{}; }},
        {"not square", [](tem_structure& t) { t.capacitance = Eigen::MatrixXd::Ones(1, 2); }},
        {"NaN capacitance", [](tem_structure& t) { t.capacitance(0, 0) = std::nan(""); }},
        {"negative diagonal", [](tem_structure& t) { t.capacitance(0, 0) = -1e-10; }},
        {"zero length", [](tem_structure& t) { t.length = 0.0; }},
        {"infinite length", [](tem_structure& t) { t.length = HUGE_VAL; }},
        {"negative offset", [](tem_structure& t) { t.offset = -0.001; }},
        {"offset without rows alone", [](tem_structure& t) { t.offset = 0.001; }},
        {"short ends short", [](tem_structure& t) { t.short_end.clear(); }},
        {"shorted at 2", [](tem_structure& t) { t.short_end = {2}; }},
        {"loading too long",
         [](tem_structure& t) {
             t.loading = {1e-12, 1e-12};
         }},
        {"loading NaN", [](tem_structure& t) { t.loading = {std::nan("")}; }},
        {"fringing 2 by 2",
         [](tem_structure& t) { t.end_capacitance = Eigen::MatrixXd::Zero(2, 2); }},
        {"gap inductance NaN",
         [](tem_structure& t) {
             t.gap_inductance = Eigen::MatrixXd::Constant(1, 1, std::nan(""));
         }},
        {"loss without matrices", [](tem_structure& t) { t.conductivity = 5.8e7; }},
        {"negative conductivity", [](tem_structure& t) { t.conductivity = -1.0; }},
        {"port on no rod", [](tem_structure& t) { t.ports[1].rod = 1; }},
        {"port at the short", [](tem_structure& t) { t.ports[0].z = 0.0; }},
        {"port beyond the open end", [](tem_structure& t) { t.ports[1].z = 0.05; }},
        {"port NaN", [](tem_structure& t) { t.ports[0].z = std::nan(""); }},
        {"wire without impedance", [](tem_structure& t) { t.wires[0].length = 0.008; }},
        {"wire of negative length",
         [](tem_structure& t) {
             t.wires[1] = tap_wire{190.0, -0.008, 0.0};
         }},
    };
    for (const broken& c : cases) {
        SCOPED_TRACE(c.what);
        tem_structure t = good;
        c.spoil(t);
        std::string error;
        EXPECT_FALSE(check_structure(t, error));
        EXPECT_TRUE(error.starts_with("the TEM model's structure: ")) << error;
        for (const bool lossy : {false, true}) {
            const tem_model m(t, lossy);
            EXPECT_FALSE(m.valid());
            EXPECT_EQ(m.error(), error);
            EXPECT_TRUE(std::isnan(m.response(1e9).s21.real()));
            EXPECT_EQ(m.open_end_admittance(1e9).size(), 0);
        }
    }
}

}  // namespace
}  // namespace brantover::realize
