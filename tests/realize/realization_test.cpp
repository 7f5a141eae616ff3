#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "design/circuit.hpp"
#include "design/prototype.hpp"
#include "realize/realization.hpp"
#include "realize/tem_model.hpp"
#include "support/named_filter.hpp"
#include "support/precondition.hpp"

namespace brantover::realize {
namespace {

design::filter_spec chebyshev(int n, double f0, double bw, double ripple = 0.05) {
    return testing::lossless_chebyshev(n, f0, bw, ripple);
}

realize_options options(realization_kind kind, double theta0 = 45.0) {
    realize_options o;
    o.kind = kind;
    o.theta0 = theta0;
    return o;
}

// Stops the test where the filter is not realized: nothing after it has a
// structure to look at.
realization realized(const design::filter_spec& f, const realize_options& o) {
    realization r;
    failure error;
    const bool done = realize_bandpass(f, design::element_values(f), o, r, error);
    testing::require(done, "realized: " + error.text());
    return r;
}

// The first pass meets the analysed response on the exact model of the
// structure: centre (geometric mean of the 3 dB edges) within 2 % of the
// bandwidth from Fo, 3 dB bandwidth within 2 % of the ideal circuit's, worst
// return loss in the design band no more than 2 dB below the ideal
// circuit's; both without loss, the open ends and tap wires counted. Cases
// across the table: combline n 3 .. 10, 0.5 .. 15 %, theta0 30 .. 60
// degrees; interdigital n 3 .. 10, 3 .. 40 %; and the maximally flat and
// Bessel responses. (Three or four resonators over the widest bands, where
// the ends' capacitance changes the resonators across the band more than
// the dimensions make up for, are beyond the bounds and say so.)
TEST(Realization, FirstPassMeetsTheAnalysedResponse) {
    struct case_row {
        realization_kind kind;
        response resp;
        int n;
        double fbw, theta0;
    };
    const auto comb = realization_kind::combline, inter = realization_kind::interdigital;
    const auto cheb = response::chebyshev;
    const case_row cases[] = {
        {comb, cheb, 3, 0.005, 45},
        {comb, cheb, 3, 0.05, 30},
        {comb, cheb, 5, 0.05, 45},
        {comb, cheb, 5, 0.15, 30},
        {comb, cheb, 8, 0.02, 60},
        {comb, cheb, 8, 0.10, 45},
        {comb, cheb, 10, 0.005, 30},
        {comb, cheb, 10, 0.15, 45},
        {comb, cheb, 10, 0.05, 60},
        {inter, cheb, 3, 0.03, 90},
        {inter, cheb, 5, 0.03, 90},
        {inter, cheb, 10, 0.03, 90},
        {inter, cheb, 3, 0.20, 90},
        {inter, cheb, 4, 0.30, 90},
        {inter, cheb, 5, 0.20, 90},
        {inter, cheb, 8, 0.10, 90},
        {inter, cheb, 10, 0.40, 90},
        {comb, response::butterworth, 5, 0.05, 45},
        {inter, response::bessel, 5, 0.20, 90},
    };
    for (const case_row& c : cases) {
        design::filter_spec f = chebyshev(c.n, 1000.0, 1000.0 * c.fbw);
        f.resp = c.resp;
        const realization r = realized(f, options(c.kind, c.theta0));
        const std::string which = std::string(kind_name(c.kind)) + " n " + std::to_string(c.n) +
                                  " FBW " + std::to_string(c.fbw) + " theta0 " +
                                  std::to_string(c.theta0);
        EXPECT_LE(std::fabs(r.lossless.f0 - f.f0), 0.02 * f.bw) << which;
        EXPECT_NEAR(r.lossless.bw_3db / r.ideal.bw_3db, 1.0, 0.02) << which;
        EXPECT_GE(r.lossless.return_loss, r.ideal.return_loss - 2.0) << which;
    }
}

// The geometry as the conventions have it, for the shipped example's
// filter (Chebyshev 0.05 dB, n 5, Fo 1000 MHz, BW 50 MHz).
TEST(Realization, GeometryFollowsTheConventions) {
    const design::filter_spec f = chebyshev(5, 1000.0, 50.0);
    for (const auto kind : {realization_kind::combline, realization_kind::interdigital}) {
        const realization r = realized(f, options(kind));
        ASSERT_EQ(r.n, 5);
        EXPECT_EQ(r.housing_height, 25.0);  // a twelfth of 299.8 mm, to three digits
        EXPECT_DOUBLE_EQ(r.housing_length, r.rod_length + r.housing_height / 4.0);
        // Interdigital rods a quarter wavelength, less what the taps' tuning
        // took; combline rods theta0 long.
        if (kind == realization_kind::combline) {
            EXPECT_NEAR(r.rod_length, 299.792458 / 8.0, 1e-9);
        } else {
            EXPECT_LT(r.rod_length, 299.792458 / 4.0);
        }
        // The end rods as far from their side walls as from the covers.
        EXPECT_DOUBLE_EQ(r.rod_x.front(), r.housing_height / 2.0);
        EXPECT_NEAR(r.housing_width - r.rod_x.back(), r.housing_height / 2.0, 1e-9);
        for (int i = 0; i < r.n; ++i) {
            const auto at = std::size_t(i);
            EXPECT_LT(r.rod_size[at], r.housing_height);
            if (i > 0) {
                EXPECT_GT(r.rod_x[at] - r.rod_x[at - 1],
                          (r.rod_size[at] + r.rod_size[at - 1]) / 2.0);
            }
            EXPECT_EQ(r.rod_short_end[at], kind == realization_kind::combline ? 0 : i % 2);
            EXPECT_GE(r.loading_capacitance[at], 0.0);
            // A mirror-symmetric filter has mirror-symmetric rods.
            EXPECT_NEAR(r.rod_x[at] + r.rod_x[std::size_t(r.n - 1 - i)], r.housing_width, 1e-6);
            EXPECT_NEAR(r.rod_size[at], r.rod_size[std::size_t(r.n - 1 - i)], 1e-6);
            EXPECT_GT(r.capacitance[at][at], 0.0);
            for (int j = 0; j < r.n; ++j) {
                EXPECT_DOUBLE_EQ(r.capacitance[at][std::size_t(j)],
                                 r.capacitance[std::size_t(j)][at]);
                if (j != i) {
                    EXPECT_LT(r.capacitance[at][std::size_t(j)], 0.0);
                }
            }
        }
        for (const double h : r.tap_height) {
            EXPECT_GT(h, 0.0);
            EXPECT_LT(h, r.rod_length);
        }
        // Interdigital: rods bare where the common length tunes them.
        if (kind == realization_kind::interdigital) {
            int bare = 0;
            for (const double c : r.loading_capacitance) bare += c == 0.0;
            EXPECT_GE(bare, 1);
        }
    }
}

// Over the whole range of Fo the default structure is the one at 1 GHz
// scaled with the wavelength (a TEM structure s times larger answers at
// Fo / s): its housing, and with it the tap wire beyond the SMA pin's band
// (a 40th of the housing below it, a fifth above). Every dimension, the
// loading and the ends scale by s, impedances and the lossless response's
// shape stay; the unloaded Q, whose skin depth scales as sqrt(s), goes as
// sqrt(s).
TEST(Realization, ScalesWithTheWavelengthOverTheRangeOfFo) {
    struct case_ {
        double f0;
        realization_kind kind;
        double wire_at_1ghz;  // mm, in the 25 mm housing
    };
    const case_ cases[] = {{0.001, realization_kind::combline, 0.625},
                           {1.0, realization_kind::interdigital, 0.625},
                           {1e7, realization_kind::interdigital, 5.0}};
    for (const case_& c : cases) {
        SCOPED_TRACE(std::to_string(c.f0) + " MHz " + kind_name(c.kind));
        const double s = 1000.0 / c.f0;
        const realization r = realized(chebyshev(5, c.f0, 0.05 * c.f0), options(c.kind));
        realize_options at_1ghz = options(c.kind);
        at_1ghz.tap_wire_diameter = c.wire_at_1ghz;
        const realization g = realized(chebyshev(5, 1000.0, 50.0), at_1ghz);
        const auto same = [](double v, double w, const char* what, double within = 1e-6) {
            EXPECT_NEAR(v / w, 1.0, within) << what << ": " << v << " against " << w;
        };
        same(r.housing_height, s * g.housing_height, "housing height");
        same(r.tap_wire_diameter, s * g.tap_wire_diameter, "tap wire");
        same(r.housing_width, s * g.housing_width, "housing width");
        same(r.housing_length, s * g.housing_length, "housing length");
        for (std::size_t i = 0; i < 5; ++i) {
            same(r.rod_x[i], s * g.rod_x[i], "rod centre");
            same(r.rod_size[i], s * g.rod_size[i], "rod size");
            same(r.end_fringing[i], s * g.end_fringing[i], "end fringing");
            if (g.loading_capacitance[i] > 0.0)
                same(r.loading_capacitance[i], s * g.loading_capacitance[i], "loading");
            else
                EXPECT_EQ(r.loading_capacitance[i], 0.0);
        }
        for (std::size_t k = 0; k < 2; ++k) {
            same(r.tap_height[k], s * g.tap_height[k], "tap height");
            same(r.tap_wire_impedance[k], g.tap_wire_impedance[k], "tap wire impedance");
            // The loop's field is solved to 1e-6 of its energy, of which the
            // junction is a small part (docs/measured-figures.md).
            same(r.tap_junction[k], s * g.tap_junction[k], "tap junction", 1e-4);
        }
        same(r.lossless.f0, g.lossless.f0 / s, "lossless centre");
        same(r.lossless.bw_3db, g.lossless.bw_3db / s, "lossless bandwidth");
        EXPECT_NEAR(r.lossless.return_loss, g.lossless.return_loss, 1e-4);
        EXPECT_NEAR(r.qu_estimate / g.qu_estimate, std::sqrt(s), 1e-4 * std::sqrt(s));
    }
}

// A mirror-symmetric filter's field solution mirrors exactly, not only to the
// field solver's tolerance (within which bars come off:
// docs/measured-figures.md): the TEM model then finds the mirror and solves it
// by halves, and the printed matrix reads the same from either port.
TEST(Realization, MirroredFilterMirrorsExactly) {
    const design::filter_spec f = chebyshev(4, 1000.0, 50.0);
    for (const auto kind : {realization_kind::combline, realization_kind::interdigital})
        for (const auto shape : {crosssection::rod_shape::round, crosssection::rod_shape::bar}) {
            realize_options o = options(kind);
            o.rods = shape;
            const realization r = realized(f, o);
            const auto n = std::size_t(r.n);
            double largest = 0.0;
            for (const auto& row : r.capacitance)
                for (const double c : row) largest = std::max(largest, std::fabs(c));
            for (std::size_t i = 0; i < n; ++i) {
                EXPECT_EQ(r.loading_capacitance[i], r.loading_capacitance[n - 1 - i]);
                for (std::size_t j = 0; j < n; ++j)
                    EXPECT_NEAR(r.capacitance[i][j], r.capacitance[n - 1 - i][n - 1 - j],
                                1e-12 * largest)
                        << kind_name(kind)
                        << (shape == crosssection::rod_shape::bar ? " bars" : "");
            }
        }
}

// The realized structure with its conductor loss loses at Fo what the ideal
// circuit loses with the estimated unloaded Q: the Q from each resonator's
// surface currents and the full resistance matrix of the lines agree.
TEST(Realization, LossAtFoAgreesWithTheEstimatedQ) {
    const design::filter_spec f = chebyshev(5, 1000.0, 50.0);
    for (const auto kind : {realization_kind::combline, realization_kind::interdigital}) {
        const realization r = realized(f, options(kind));
        design::filter_spec lossy = f;
        lossy.qu = r.qu_estimate;
        const double ideal =
            -design::loss_db(design::bandpass_circuit(lossy, design::element_values(f), f.f0).s21);
        const double structure = -design::loss_db(realized_response(r, {f.f0})[0].s21);
        // Within 3 % for the lines alone (interdigital); a combline's
        // loading capacitances behind their gaps' inductance add to each
        // resonator's susceptance slope without loss, which the estimate from
        // the lines leaves out: its structure loses less (measured:
        // docs/measured-figures.md).
        if (kind == realization_kind::combline) {
            EXPECT_LT(structure / ideal, 1.0);
            EXPECT_GT(structure / ideal, 0.88);
        } else {
            EXPECT_NEAR(structure / ideal, 1.0, 0.03) << kind_name(kind);
        }
        EXPECT_GT(r.qu_estimate, 3000.0);  // copper, 25 mm covers, 1 GHz
        EXPECT_LT(r.qu_estimate, 4000.0);
    }
}

// Combline: the next passband is where each loaded rod resonates again,
// just above 180 degrees: (f/Fo) cot(theta0) = cot(theta0 f/Fo) on
// (180, 270) degrees. Interdigital: at 3 Fo, the rods three quarters of a
// wavelength.
TEST(Realization, SpuriousPassbandWhereTheoryPutsIt) {
    const design::filter_spec f = chebyshev(5, 1000.0, 50.0);
    // The lines' own passbands: the ends' fringing put back into the
    // loading capacitances, the gaps' inductance, the tap wires and the
    // interdigital rods' offset left out
    // (behind its gap's inductance a loading capacitance turns inductive
    // some GHz up and moves the combline's next passband, as it would in
    // the built filter).
    const auto peak = [&](const realization& r, double from, double to) {
        tem_structure lines = r.model;
        for (Eigen::Index i = 0; i < lines.end_capacitance.rows(); ++i)
            lines.loading[std::size_t(i)] += lines.end_capacitance.row(i).sum();
        lines.end_capacitance.resize(0, 0);
        lines.gap_inductance.resize(0, 0);
        lines.wires = {};
        lines.offset = 0.0;  // the rods side by side over their whole length
        lines.alone = {};
        const tem_model m(lines, false);
        double best = 0.0, at = 0.0;
        for (double x = from; x <= to; x += 0.0005) {
            const double p = std::norm(m.response(x * f.f0 * 1e6).s21);
            if (p > best) best = p, at = x;
        }
        // A passband, though not a matched one: the taps match at Fo alone.
        EXPECT_GT(best, 0.5);
        return at;
    };
    for (const double theta0 : {45.0, 60.0}) {
        const double t0 = theta0 * std::numbers::pi / 180.0;
        double a = std::numbers::pi / t0 * (1.0 + 1e-9), b = 1.5 * std::numbers::pi / t0;
        for (int k = 0; k < 100; ++k) {
            const double c = 0.5 * (a + b);
            (c / std::tan(t0) > 1.0 / std::tan(t0 * c) ? b : a) = c;
        }
        const double theory = 0.5 * (a + b);
        const realization r = realized(f, options(realization_kind::combline, theta0));
        EXPECT_NEAR(peak(r, 0.9 * theory, 1.1 * theory) / theory, 1.0, 0.01) << theta0;
        EXPECT_GT(theory, 180.0 / theta0);
    }
    const realization r = realized(f, options(realization_kind::interdigital));
    EXPECT_NEAR(peak(r, 2.5, 3.5), 3.0, 0.03);
}

TEST(Realization, RefusesWhatCannotBeBuilt) {
    struct refusal {
        design::filter_spec f;
        realize_options o;
        std::string starts;
    };
    design::filter_spec bandstop = chebyshev(5, 1000.0, 50.0);
    bandstop.design = filter_design::bandstop;
    realize_options thin_bars = options(realization_kind::combline);
    thin_bars.rods = crosssection::rod_shape::bar;
    thin_bars.line_impedance = 150.0;
    realize_options wide_angle = options(realization_kind::combline, 80.0);
    realize_options low = options(realization_kind::combline);
    low.line_impedance = 10.0;
    realize_options tall = options(realization_kind::combline);
    tall.housing_height = 80.0;
    realize_options thick = options(realization_kind::combline);
    thick.rods = crosssection::rod_shape::bar;
    thick.bar_thickness = 30.0;
    realize_options bad_metal = options(realization_kind::combline);
    bad_metal.conductivity = -1.0;
    realize_options no_metal = options(realization_kind::combline);
    no_metal.conductivity = 1e-30;
    realize_options flat = options(realization_kind::combline);
    flat.housing_height = 0.1;
    realize_options hair = options(realization_kind::combline);
    hair.tap_wire_diameter = 0.02;
    realize_options foil = thick;
    foil.bar_thickness = 0.02;
    // Strong couplings on thin lines: rods no thicker than a wire.
    design::filter_spec lin = chebyshev(5, 1000.0, 280.0);
    lin.resp = response::linear_phase;
    realize_options thin_lines = options(realization_kind::interdigital);
    thin_lines.line_impedance = 120.0;
    // A port coupled so tightly that its tap stands at the rod's open end.
    design::filter_spec bessel = chebyshev(5, 1000.0, 100.0);
    bessel.resp = response::bessel;
    const refusal cases[] = {
        {bandstop, options(realization_kind::combline), "a realization is of a bandpass filter"},
        {chebyshev(5, 1000.0, 50.0), wide_angle, "<theta0> must be from 20 to 75 degrees, not 80"},
        {chebyshev(5, 1000.0, 50.0), low, "<line impedance> must be from 20 to 150 ohm, not 10"},
        {chebyshev(5, 1000.0, 50.0), tall, "<housing height> 80 mm is a quarter wavelength"},
        {chebyshev(5, 1000.0, 50.0), thick, "<bar thickness> 30 mm does not fit"},
        {chebyshev(5, 1000.0, 50.0), bad_metal,
         "<conductivity> must be from 1e6 S/m (below stainless steel) to 1e8 S/m (above silver), "
         "not -1"},
        {chebyshev(5, 1000.0, 50.0), no_metal, "<conductivity> must be from 1e6 S/m"},
        {chebyshev(5, 1000.0, 50.0), flat,
         "<housing height> 0.1 mm is under 50 skin depths of the metal at Fo (0.00209 mm); the "
         "conductor loss needs a housing of at least 0.105 mm (or a better conductor)"},
        {chebyshev(5, 1000.0, 50.0), hair,
         "<tap wire diameter> 0.02 mm is under a thousandth of the housing height of 25 mm; the "
         "taps need a wire of at least 0.025 mm (or a lower <housing height>)"},
        {chebyshev(5, 1000.0, 50.0), foil,
         "<bar thickness> 0.02 mm is under a thousandth of the housing height of 25 mm; the bars "
         "need at least 0.025 mm"},
        {chebyshev(5, 1000.0, 50.0), thin_bars,
         "bar 1 would have no width left; lower <line impedance> (150 ohm) or make the bars "
         "thinner "
         "(<bar thickness>)"},
        {lin, thin_lines, "rod 1 would be only "},
        {chebyshev(2, 1000.0, 990.0), options(realization_kind::combline),
         "the tap for the external Q of "},
        {bessel, options(realization_kind::interdigital),
         "the tap for the external Q of 1.743 would stand 0.0679 mm from the open end of rod 1, "
         "closer than the 1.27 mm tap wire is thick; raise <line impedance> from 70 ohm or "
         "<resonators> from 5"},
        {chebyshev(1, 1000.0, 20.0), options(realization_kind::combline),
         "one resonator is not realized: tapped twice on its rod, its 3 dB centre falls a tenth "
         "of its bandwidth or more below its match"},
        {chebyshev(1, 1000.0, 5.0), options(realization_kind::interdigital),
         "one resonator is not realized: "},
    };
    for (const refusal& c : cases) {
        realization r;
        failure error;
        EXPECT_FALSE(realize_bandpass(c.f, design::element_values(c.f), c.o, r, error));
        EXPECT_EQ(error.text().substr(0, c.starts.size()), c.starts) << error.text();
    }
}

// The conductivity's range holds at its ends and nowhere beyond.
TEST(RealizeOptions, ConductivityFromBelowStainlessSteelToAboveSilver) {
    for (const double sigma : {1e6, 1.4e6, 6.173e7, 1e8, 9.99e5, 1.001e8, HUGE_VAL, double(NAN)}) {
        realize_options o;
        o.conductivity = sigma;
        failure error;
        EXPECT_EQ(check_options(o, error), sigma >= 1e6 && sigma <= 1e8)
            << sigma << ": " << error.text();
    }
}

}  // namespace
}  // namespace brantover::realize
