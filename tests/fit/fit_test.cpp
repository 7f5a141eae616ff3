#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "fit/findings.hpp"
#include "fit/fit.hpp"
#include "fit/measured_band.hpp"
#include "fit/model.hpp"
#include "fit/stage_costs.hpp"
#include "fit_fixture.hpp"

namespace brantover::fit {
namespace {

using testing::built_filter;
using testing::chebyshev;
using testing::default_sweep;
using testing::design_case;
using testing::error_bounds;
using testing::measured;
using testing::noise;
using testing::random_filter;

// The fitted values against the built filter's truth: resonator
// frequencies within 1 % of BW, couplings and external Qs within 2 %, the
// unloaded Q within 10 %.
void expect_truth(const fit_result& r, const built_filter& b, const design::filter_spec& f,
                  const std::string& what) {
    ASSERT_TRUE(r.converged) << what << ": rms " << r.rms_s21_db << " / " << r.rms_s11_db;
    ASSERT_EQ(r.resonators.size(), std::size_t(f.n)) << what;
    for (int i = 0; i < f.n; ++i)
        EXPECT_NEAR(r.resonators[std::size_t(i)].f_mhz, b.chain.f[std::size_t(i)], 0.01 * f.bw)
            << what << ": resonator " << i + 1;
    for (int i = 0; i + 1 < f.n; ++i)
        EXPECT_NEAR(r.k[std::size_t(i)].value / testing::true_k(b, i), 1.0, 0.02)
            << what << ": k(" << i + 1 << "," << i + 2 << ")";
    EXPECT_NEAR(r.qe_in.value / testing::true_qe_in(b), 1.0, 0.02) << what;
    EXPECT_NEAR(r.qe_out.value / testing::true_qe_out(b), 1.0, 0.02) << what;
    if (b.chain.loss > 0.0)
        EXPECT_NEAR(r.qu * b.chain.loss, 1.0, 0.10) << what;
    else
        EXPECT_GT(r.qu, 1e5) << what;
}

// Built filters with every error of the table drawn at random: resonators
// detuned by up to 0.5 BW/n, couplings and Qe off by up to 10 %, Qu 300 to
// 5000, port lines up to 200 mm, noise 0.02 dB and 0.2 degrees rms.
TEST(Fit, SyntheticTable) {
    struct case_ {
        int n;
        double bw;
        unsigned seed;
    };
    for (const case_ c : {case_{3, 50.0, 1}, case_{4, 10.0, 2}, case_{6, 200.0, 3},
                          case_{8, 50.0, 4}, case_{10, 50.0, 5}}) {
        const design_case d = chebyshev(c.n, c.bw);
        std::mt19937_64 random(c.seed);
        const built_filter b = random_filter(d.f, d.g, error_bounds{}, random);
        const fit_result r = fit_measurement(d.f, d.g, measured(b, default_sweep(d.f), {}, c.seed));
        expect_truth(r, b, d.f, "n " + std::to_string(c.n) + " BW " + std::to_string(c.bw));
        EXPECT_NEAR(r.lines.in_mm, b.lines.in_mm, 1.0);
        EXPECT_NEAR(r.lines.out_mm, b.lines.out_mm, 1.0);
        EXPECT_LT(r.rms_s21_db, -40.0);
    }
}

// A filter built exactly to its design, measured without noise at its own
// ports, is its design: nothing to turn.
TEST(Fit, ExactDesignGivesTheDesignBack) {
    for (const int n : {3, 6}) {  // an even Chebyshev has a load other than 1
        const design_case d = chebyshev(n, 40.0, 1500.0);
        built_filter b;
        b.chain = design::designed_chain(d.f, d.g);
        const fit_result r =
            fit_measurement(d.f, d.g, measured(b, default_sweep(d.f, 301), noise{0.0, 0.0}));
        ASSERT_TRUE(r.converged);
        for (const fitted_resonator& res : r.resonators) {
            EXPECT_NEAR(res.f_mhz, 1000.0, 1e-6);
            EXPECT_NEAR(res.offset_pct_bw, 0.0, 1e-6);
        }
        for (const fitted_value& k : r.k) EXPECT_NEAR(k.deviation_pct, 0.0, 1e-5);
        EXPECT_NEAR(r.qe_in.deviation_pct, 0.0, 1e-5);
        EXPECT_NEAR(r.qe_out.deviation_pct, 0.0, 1e-5);
        EXPECT_NEAR(r.qu, 1500.0, 1e-3);
        EXPECT_EQ(r.qu_design, 1500.0);
        EXPECT_NEAR(r.lines.in_mm, 0.0, 1e-6);
        EXPECT_NEAR(r.lines.out_mm, 0.0, 1e-6);
        EXPECT_TRUE(r.advice.empty());
        EXPECT_LT(r.rms_s11_db, -100.0);
    }
}

// A built filter that is plainly not its own mirror image: resonator 1
// high, resonator 5 low, a tight input and a loose output. Lossless, it
// shows the same |S11| and |S22|, and so the same magnitudes as its mirror
// image; measured from either port, the fit finds the resonators in the
// order of that port.
TEST(Fit, TellsMirrorImagesApart) {
    const design_case d = chebyshev(5, 50.0);
    built_filter b;
    b.chain = design::designed_chain(d.f, d.g);
    b.chain.f = {1004.0, 1000.5, 999.0, 1001.0, 995.0};
    b.chain.coupling_squared[0] *= 1.08 * 1.08;
    b.chain.coupling_squared[3] *= 0.93 * 0.93;
    b.chain.in.resonator *= 0.92;
    b.chain.out.resonator *= 1.07;
    b.lines = {35.0, 120.0};
    const measurement m = measured(b, default_sweep(d.f));
    expect_truth(fit_measurement(d.f, d.g, m), b, d.f, "from port 1");

    built_filter turned = b;
    turned.chain.f.assign(b.chain.f.rbegin(), b.chain.f.rend());
    turned.chain.coupling_squared.assign(b.chain.coupling_squared.rbegin(),
                                         b.chain.coupling_squared.rend());
    std::swap(turned.chain.in, turned.chain.out);
    const fit_result r = fit_measurement(d.f, d.g, testing::turned_round(m));
    expect_truth(r, turned, d.f, "from port 2");
    EXPECT_NEAR(r.lines.in_mm, 120.0, 1.0);
    EXPECT_NEAR(r.lines.out_mm, 35.0, 1.0);
}

// Over a 1 % band a port line half a wavelength (150 mm) longer or shorter
// fits nearly as well; the fit still finds the lines as built, long and
// short, and one of them negative (the reference plane inside the filter).
TEST(Fit, FindsPortLinesAcrossHalfWavelengths) {
    const design_case d = chebyshev(4, 10.0);
    struct case_ {
        double in, out;
    };
    for (const case_ c : {case_{19.7, 50.3}, case_{172.6, 143.1}, case_{198.0, -60.0}}) {
        std::mt19937_64 random(11);
        built_filter b = random_filter(d.f, d.g, error_bounds{}, random);
        b.lines = {c.in, c.out};
        const fit_result r = fit_measurement(d.f, d.g, measured(b, default_sweep(d.f)));
        expect_truth(r, b, d.f, "lines " + std::to_string(c.in) + ", " + std::to_string(c.out));
        EXPECT_NEAR(r.lines.in_mm, c.in, 1.0);
        EXPECT_NEAR(r.lines.out_mm, c.out, 1.0);
    }
}

// A filter far off its design (resonators up to 0.4 BW away, four times
// the table's detuning), from which a start at the design does not find
// it, is found from the other starts.
TEST(Fit, FindsFilterFarFromItsDesign) {
    const design_case d = chebyshev(5, 50.0);
    built_filter b;
    b.chain = design::designed_chain(d.f, d.g);
    const double offsets[] = {-0.22, 0.12, 0.19, 0.26, -0.40};
    for (int i = 0; i < 5; ++i) b.chain.f[std::size_t(i)] += offsets[i] * d.f.bw;
    b.chain.loss = 1.0 / 1200.0;
    b.lines = {60.0, 140.0};
    const fit_result r = fit_measurement(d.f, d.g, measured(b, default_sweep(d.f)));
    expect_truth(r, b, d.f, "far off");
}

// Without --band the band follows the measured passband: a filter built
// off its design (every resonator 0.4 BW high) measured from Fo - BW to Fo
// + 1.75 BW, where Fo -+ 1.5 BW is not measured, is fitted over its own
// passband with the design's skirts, cut to the sweep where that leaves
// half of each; a filter on its design, over Fo -+ 1.2 BW, over the
// design's band cut to the sweep. A filter two bandwidths off keeps the
// design's band, whose checks refuse it as too far from its design.
TEST(Fit, BandChoosesItselfFromTheMeasuredPassband) {
    const design_case d = chebyshev(5, 50.0);
    struct case_ {
        const char* what;
        double offset_bw, low_bw, high_bw;  // resonators' offset, the sweep about Fo
        band_origin origin;
        double band_low_mhz, band_high_mhz;
    };
    // The design's 3 dB passband is 971.44 to 1029.40 MHz: skirts of 46.44
    // and 45.60 MHz inside Fo -+ 1.5 BW.
    const case_ cases[] = {
        {"off its design", 0.4, -1.0, 1.75, band_origin::measured_passband, 950.0, 1087.5},
        {"on its design, a narrow sweep", 0.0, -1.2, 1.2, band_origin::design, 940.0, 1060.0},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        built_filter b;
        b.chain = design::designed_chain(d.f, d.g);
        for (double& f : b.chain.f) f += c.offset_bw * d.f.bw;
        b.lines = {30.0, 50.0};
        const measurement m =
            measured(b, testing::sweep_hz((d.f.f0 + c.low_bw * d.f.bw) * 1e6,
                                          (d.f.f0 + c.high_bw * d.f.bw) * 1e6, 801));
        const fit_result r = fit_measurement(d.f, d.g, m);
        EXPECT_EQ(r.band_from, c.origin);
        EXPECT_NEAR(r.band_low_hz * 1e-6, c.band_low_mhz, 0.5);
        EXPECT_NEAR(r.band_high_hz * 1e-6, c.band_high_mhz, 0.5);
        expect_truth(r, b, d.f, c.what);
    }
    built_filter far;
    far.chain = design::designed_chain(d.f, d.g);
    for (double& f : far.chain.f) f += 2.0 * d.f.bw;
    EXPECT_THROW(measured_band_of(d.f, d.g, measured(far, testing::sweep_hz(800e6, 1250e6, 1801)),
                                  fit_options{}),
                 fit_error);
}

// A measurement the model cannot explain (a maximally flat filter of six
// resonators, its reflection zeros all at Fo, fitted as a Chebyshev filter
// of three) is refused for its residual, with the residual reached and no
// fitted values.
TEST(Fit, ModelThatCannotFitIsNotConverged) {
    const design_case three = chebyshev(3, 50.0);
    design_case six = chebyshev(6, 50.0);
    six.f.resp = response::butterworth;
    six.g = design::element_values(six.f);
    built_filter b;
    b.chain = design::designed_chain(six.f, six.g);
    const measurement m = measured(b, default_sweep(three.f, 301));
    const fit_result r = fit_measurement(three.f, three.g, m);
    EXPECT_FALSE(r.converged);
    EXPECT_GT(std::max(r.rms_s21_db, r.rms_s11_db), -30.0);
    EXPECT_LT(r.rms_s21_db, 0.0);
    // The points of the band chosen about the measured passband, narrower
    // than the design's.
    const auto in_band = std::count_if(m.freq.begin(), m.freq.end(), [&](double f) {
        return f >= r.band_low_hz && f <= r.band_high_hz;
    });
    EXPECT_EQ(r.band_from, band_origin::measured_passband);
    EXPECT_EQ(r.points, in_band);
    EXPECT_TRUE(r.resonators.empty());
    EXPECT_TRUE(r.k.empty());
    EXPECT_TRUE(r.advice.empty());
    EXPECT_TRUE(r.chain.f.empty());
    // Of the two models the nearer, named (both refused).
    EXPECT_NE(r.refusal.find("the closest the model of 3 resonators"), std::string::npos)
        << r.refusal;
    EXPECT_NE(r.refusal.find("comes to the measurement is rms |dS21| "), std::string::npos)
        << r.refusal;
    EXPECT_NE(r.refusal.find("above the -30.0 dB a fit must reach"), std::string::npos);
    EXPECT_NE(r.refusal.find("shows 1 reflection zero, the design's 3"), std::string::npos);
    // At the default band, the band round the passband to try.
    EXPECT_NE(r.refusal.find("a band round the passband may fit: --band 950,1050 (Fo -+ BW)"),
              std::string::npos)
        << r.refusal;
}

// A solver stopped by its limit of iterations close to the filter is said
// to have stopped short, not to have missed the filter: the model's
// residual is below the acceptable, and still no values are given.
TEST(Fit, SolverStoppedShortIsSaidSo) {
    const design_case d = chebyshev(5, 50.0);
    built_filter b;
    b.chain = design::designed_chain(d.f, d.g);
    b.chain.f[1] += 0.05;  // 0.1 % of BW: the design is a close start
    fit_options o;
    o.max_iterations = 1;
    const fit_result r =
        fit_measurement(d.f, d.g, measured(b, default_sweep(d.f), noise{0.0, 0.0}), o);
    EXPECT_FALSE(r.converged);
    EXPECT_LT(std::max(r.rms_s21_db, r.rms_s11_db), -30.0);
    EXPECT_TRUE(r.resonators.empty());
    EXPECT_EQ(r.refusal.find("the solver stopped short of a minimum at its limit of 1 iteration, "
                             "though the model came to rms |dS21| "),
              0u)
        << r.refusal;
    EXPECT_EQ(r.refusal.find("above"), std::string::npos);
}

// A model the search may step to that has no response at a measured point
// (no coupling to the ports, no loss, tuned exactly there: a resonance that
// never decays) is no evaluation: the costs say so rather than hand the
// solver infinities, which it would print on standard error, where the
// tool's one line of error goes.
TEST(Fit, AModelWithoutAResponseIsNoEvaluation) {
    const design_case d = chebyshev(3, 50.0);
    built_filter b;
    b.chain = design::designed_chain(d.f, d.g);
    const measurement m = measured(b, default_sweep(d.f, 201), noise{0.0, 0.0});
    const measured_band band = measured_band_of(d.f, d.g, m, fit_options{});
    const unknowns at{d.f.n};
    std::vector<double> p(std::size_t(at.size()), 0.0);  // all at Fo, nothing coupled
    const double lines[2] = {0.0, 0.0};
    const magnitude_cost magnitude(d.f, band, narrow_band_model);
    const complex_cost complex(d.f, band, narrow_band_model);
    const double* blocks[2] = {p.data(), lines};
    std::vector<double> residuals(std::size_t(complex.num_residuals()));
    std::vector<double> jac_p(residuals.size() * p.size()), jac_lines(residuals.size() * 2);
    double* jacobians[2] = {jac_p.data(), jac_lines.data()};
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(magnitude.Evaluate(blocks, residuals.data(), nullptr));
    EXPECT_FALSE(complex.Evaluate(blocks, residuals.data(), jacobians));
    EXPECT_EQ(cost_at(complex, {p.data(), lines}), HUGE_VAL);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The advice names each element out of tolerance, the way to turn it and
// how far: a resonator low is raised, a coupling too tight opened (its k
// lowered), an external Q too high lowered.
TEST(Fit, AdviceSaysWhichWayAndHowFar) {
    const design_case d = chebyshev(4, 50.0, 3000.0);
    built_filter b;
    b.chain = design::designed_chain(d.f, d.g);
    b.chain.f[2] = 1000.0 - 0.62 * 2.0;            // resonator 3: 1.24 MHz, 2.48 % BW low
    b.chain.f[0] = 1000.0 + 0.5;                   // 1 % of BW: within tolerance
    b.chain.coupling_squared[1] *= 1.041 * 1.041;  // k(2,3) 4.1 % tight
    b.chain.out.resonator *= 1.06;                 // Qe out 6 % high
    const fit_result r =
        fit_measurement(d.f, d.g, measured(b, default_sweep(d.f), noise{0.0, 0.0}));
    ASSERT_TRUE(r.converged);
    ASSERT_EQ(r.advice.size(), 3u);
    const tuning_advice& res = r.advice[0];
    EXPECT_EQ(res.what, element::resonator);
    EXPECT_EQ(res.index, 3);
    EXPECT_EQ(res.way, turn::raise);
    EXPECT_NEAR(res.mhz, 1.24, 1e-4);
    EXPECT_NEAR(res.percent, 2.48, 1e-3);
    const tuning_advice& k = r.advice[1];
    EXPECT_EQ(k.what, element::coupling);
    EXPECT_EQ(k.index, 2);
    EXPECT_EQ(k.way, turn::lower);
    EXPECT_NEAR(k.percent, 4.1, 1e-3);
    const tuning_advice& qe = r.advice[2];
    EXPECT_EQ(qe.what, element::qe_out);
    EXPECT_EQ(qe.way, turn::lower);
    EXPECT_NEAR(qe.percent, 6.0, 1e-3);
    EXPECT_NEAR(r.resonators[0].offset_mhz, 0.5, 1e-4);
    EXPECT_NEAR(r.resonators[2].offset_pct_bw, -2.48, 1e-3);

    // Tighter tolerances name resonator 1 too.
    fit_options strict;
    strict.tolerance.resonator_pct_bw = 0.5;
    const fit_result s =
        fit_measurement(d.f, d.g, measured(b, default_sweep(d.f), noise{0.0, 0.0}), strict);
    ASSERT_EQ(s.advice.size(), 4u);
    EXPECT_EQ(s.advice[0].index, 1);
    EXPECT_EQ(s.advice[0].way, turn::lower);
}

// The same built filter with the analyser's noise (0.02 dB, 0.2 degrees):
// over the default band each error stands well clear of its uncertainty and
// is named; over 980 to 990 MHz, a fifth of the passband, the measurement
// leaves the elements nearly free, the errors the fit finds there are not
// sure, and nothing is named to turn.
TEST(Fit, OnlyWhatTheMeasurementIsSureOfIsNamed) {
    const design_case d = chebyshev(5, 50.0, 1000.0);
    built_filter b;
    b.chain = design::designed_chain(d.f, d.g);
    b.chain.f[2] = 1000.0 - 1.24;                  // resonator 3: 2.48 % of BW low
    b.chain.coupling_squared[1] *= 1.041 * 1.041;  // k(2,3) 4.1 % tight
    b.lines = {42.0, 118.0};
    const measurement m = measured(b, default_sweep(d.f), noise{});
    const fit_result wide = fit_measurement(d.f, d.g, m);
    ASSERT_TRUE(wide.converged) << wide.refusal;
    ASSERT_EQ(wide.advice.size(), 2u);
    EXPECT_TRUE(wide.unsure.empty());
    EXPECT_EQ(wide.advice[0].index, 3);
    EXPECT_NEAR(wide.advice[0].mhz, 1.24, 0.02);
    EXPECT_LT(wide.resonators[2].ci95_mhz, 0.02);
    EXPECT_LT(wide.k[1].ci95_pct, 0.2);

    fit_options narrow;
    narrow.band_low_hz = 980e6;
    narrow.band_high_hz = 990e6;
    const fit_result r = fit_measurement(d.f, d.g, m, narrow);
    ASSERT_TRUE(r.converged) << r.refusal;
    EXPECT_TRUE(r.advice.empty());
    // What a fit without its uncertainty would have named.
    EXPECT_FALSE(r.unsure.empty());
    for (const tuning_advice& a : r.unsure) EXPECT_FALSE(sure(r, a));
}

// A one-and-a-half-port analyser writes S12 and S22 as zeros: the fit
// takes S11 and S21 alone and finds the same filter, the same advice.
TEST(Fit, OneAndAHalfPortFileFitsOnS11AndS21) {
    const design_case d = chebyshev(5, 50.0, 1000.0);
    built_filter b;
    b.chain = design::designed_chain(d.f, d.g);
    b.chain.f[2] = 1000.0 - 1.24;
    b.chain.coupling_squared[1] *= 1.041 * 1.041;
    b.chain.out.resonator *= 1.05;
    b.lines = {42.0, 118.0};
    measurement m = measured(b, default_sweep(d.f), noise{});
    const fit_result both = fit_measurement(d.f, d.g, m);
    for (std::size_t k = 0; k < m.freq.size(); ++k) m.s12[k] = m.s22[k] = 0.0;
    const fit_result r = fit_measurement(d.f, d.g, m);
    ASSERT_TRUE(r.converged) << r.refusal;
    EXPECT_TRUE(r.one_and_a_half_port);
    EXPECT_FALSE(both.one_and_a_half_port);
    EXPECT_NEAR(r.lines.in_mm, 42.0, 0.1);
    EXPECT_NEAR(r.lines.out_mm, 118.0, 0.1);
    ASSERT_EQ(r.advice.size(), both.advice.size());
    for (std::size_t i = 0; i < r.advice.size(); ++i) {
        EXPECT_EQ(r.advice[i].what, both.advice[i].what);
        EXPECT_EQ(r.advice[i].index, both.advice[i].index);
        EXPECT_NEAR(r.advice[i].percent, both.advice[i].percent, 0.2);
    }
    EXPECT_NEAR(r.resonators[2].offset_mhz, -1.24, 0.02);
}

// The fitted model seen through its port lines is what was measured.
TEST(Fit, FittedModelReproducesTheMeasurement) {
    const design_case d = chebyshev(5, 50.0);
    std::mt19937_64 random(3);
    const built_filter b = random_filter(d.f, d.g, error_bounds{}, random);
    const measurement m = measured(b, default_sweep(d.f), noise{0.0, 0.0});
    const fit_result r = fit_measurement(d.f, d.g, m);
    ASSERT_TRUE(r.converged);
    for (std::size_t i = 0; i < m.freq.size(); i += 50) {
        const design::s_params s = measured_response(r.chain, r.lines, m.freq[i], r.model);
        EXPECT_LT(std::abs(s.s11 - m.s11[i]), 1e-6);
        EXPECT_LT(std::abs(s.s21 - m.s21[i]), 1e-6);
        EXPECT_LT(std::abs(s.s22 - m.s22[i]), 1e-6);
    }
}

}  // namespace
}  // namespace brantover::fit
