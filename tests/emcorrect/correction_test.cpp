/*
 * Tests full-wave correction of an interdigital filter against a synthetic full-wave model, which
 * is the TEM model of a realization's dimensions with known end capacitances and junction terms
 * added. The first test checks that extract_correction recovers those hidden values from the
 * synthetic response. The second runs correct_on_full_wave with a simulate callback returning that
 * response, then compares the corrected dimensions with the lossless figures. The third checks
 * that a failed run, too few points or a response with no passband stops the loop and reports why.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "design/prototype.hpp"
#include "emcorrect/correct_loop.hpp"
#include "realize/tem_model.hpp"
#include "support/named_filter.hpp"
#include "support/precondition.hpp"

namespace brantover::emcorrect {
namespace {

design::filter_spec chebyshev(int n, double f0, double bw) {
    return testing::lossless_chebyshev(n, f0, bw, 0.05);
}

realize::realize_options interdigital() {
    realize::realize_options o;
    o.kind = realize::realization_kind::interdigital;
    return o;
}

// What a full-wave model might hold beyond the TEM model, of the sizes
// openEMS shows for an interdigital filter of 20 %: the tapped rods' ends
// lighter, the inner ones heavier, the neighbours coupled more, the
// junctions other than solved.
realize::model_correction hidden(int n) {
    realize::model_correction c;
    c.end_capacitance = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i)
        c.end_capacitance(i, i) = (i == 0 || i == n - 1 ? -0.04 : 0.05) * 1e-12;
    for (int i = 0; i + 1 < n; ++i) {
        const double mutual = (i == 0 || i == n - 2 ? 0.012 : 0.007) * 1e-12;
        c.end_capacitance(i, i) += mutual;
        c.end_capacitance(i + 1, i + 1) += mutual;
        // Each neighbour pair adds its mutual to both diagonals and subtracts it off the diagonal,
        // so every row still sums to the rod's own value. For n = 5, row 0 is -0.028 and -0.012
        // pF, summing to -0.04 pF.
        c.end_capacitance(i, i + 1) = c.end_capacitance(i + 1, i) = -mutual;
    }
    c.junction = {0.3e-9, 0.2e-9};
    return c;
}

// The synthetic full-wave model: the TEM model of the dimensions with the
// hidden elements, whatever corrections the dimensions were realized with.
response_points truth(const realize::realization& r, const realize::model_correction& c) {
    const realize::tem_model m(corrected_model(r, c), false);
    response_points p;
    const double f0 = r.ideal.f0 * 1e6;
    // 801 points from 0.4 f0 to 1.6 f0, where f0 is converted from MHz to Hz. At 1000 MHz they are
    // 1.5 MHz apart.
    for (int k = 0; k <= 800; ++k) {
        p.freq.push_back(f0 * (0.4 + 1.2 * k / 800.0));
        p.s.push_back(m.response(p.freq.back()));
    }
    return p;
}

realize::realization realized_interdigital(const design::filter_spec& f) {
    realize::realization r;
    realize::failure error;
    // Stops the test with the realization's failure text if the filter cannot be realized.
    testing::require(
        realize::realize_bandpass(f, design::element_values(f), interdigital(), r, error),
        error.text());
    return r;
}

realize::response_figures figures_of(const realize::realization& r,
                                     const realize::model_correction& c,
                                     const design::filter_spec& f) {
    const realize::tem_model m(corrected_model(r, c), false);
    // measure_response works in MHz, so the lambda converts to Hz before calling the model.
    return realize::measure_response([&](double mhz) { return m.response(mhz * 1e6); }, f.f0, f.bw,
                                     f.n);
}

TEST(FullWaveCorrection, FitFindsTheHiddenElements) {
    const design::filter_spec f = chebyshev(5, 1000.0, 200.0);
    const realize::realization r = realized_interdigital(f);
    const realize::model_correction c = hidden(f.n);
    extraction found;
    std::string error;
    ASSERT_TRUE(extract_correction(r, truth(r, c), f, found, error)) << error;
    // The hidden elements visibly move the response before the fit.
    EXPECT_GT(found.rms_before, 0.05);
    // The truth comes from the same TEM model that is being fitted, so the fit can be exact rather
    // than merely close.
    EXPECT_LT(found.rms_after, 1e-6);
    EXPECT_NEAR(found.points, 200, 1);  // 1.5 BW of points 1.5 MHz apart
    for (int i = 0; i < f.n; ++i)
        for (int k = 0; k < f.n; ++k)
            EXPECT_NEAR(found.correction.end_capacitance(i, k), c.end_capacitance(i, k), 1e-17)
                << i << "," << k;
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_NEAR(found.correction.junction[k], c.junction[k], 1e-13) << k;
}

// Space mapping on the synthetic model: the first run's corrections bring
// the next dimensions' response onto the ideal circuit's, where the
// uncorrected dimensions are well off, and a further run changes nothing.
TEST(FullWaveCorrection, CorrectedDimensionsMeetTheIdealOnTheModelWithTheHiddenElements) {
    const design::filter_spec f = chebyshev(5, 1000.0, 200.0);
    const std::vector<double> g = design::element_values(f);
    realize::realization r = realized_interdigital(f);
    const realize::model_correction c = hidden(f.n);
    realize::failure error;
    const realize::response_figures before = figures_of(r, c, f);

    int runs = 0;
    const simulate_fn simulate = [&](const realize::realization& at, int run, response_points& p,
                                     std::string&) {
        // Runs are numbered from 1 with no gaps; a skipped or repeated number fails here.
        EXPECT_EQ(run, ++runs);
        p = truth(at, c);
        return true;
    };
    correction_record record;
    ASSERT_TRUE(correct_on_full_wave(f, g, interdigital(), 3, simulate, r, record, error))
        << error.text();
    // With three runs allowed, the loop settles after the second because that run's misfit is
    // already under a tenth of the first.
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(record.settled);
    ASSERT_EQ(record.runs.size(), 2u);
    EXPECT_LT(record.runs[1].rms_before, 0.1 * record.runs[0].rms_before);

    const realize::response_figures after = figures_of(r, c, f);
    // Without correction, the centre lies more than 0.5 % from 1000 MHz.
    EXPECT_GT(std::fabs(before.f0 / 1000.0 - 1.0), 0.005);
    EXPECT_NEAR(after.f0, r.lossless.f0, 0.02);
    EXPECT_NEAR(after.bw_3db, r.lossless.bw_3db, 0.05);
    EXPECT_NEAR(after.return_loss, r.lossless.return_loss, 0.05);
    EXPECT_NEAR(after.f0 / 1000.0, 1.0, 0.002);
    EXPECT_GT(after.return_loss, before.return_loss + 3.0);
}

TEST(FullWaveCorrection, FailuresOfTheRunsAndTheFitAreSaid) {
    const design::filter_spec f = chebyshev(3, 1000.0, 100.0);
    const std::vector<double> g = design::element_values(f);
    realize::realization r = realized_interdigital(f);
    correction_record record;
    realize::failure error;
    const simulate_fn fails = [](const realize::realization&, int, response_points&,
                                 std::string& why) {
        // This text reaches the caller unchanged, as checked below.
        why = "the run ended with status 1";
        return false;
    };
    EXPECT_FALSE(correct_on_full_wave(f, g, interdigital(), 2, fails, r, record, error));
    EXPECT_EQ(error.text(), "the run ended with status 1");
    const auto points = [](int count, std::complex<double> s21) {
        return [=](const realize::realization&, int, response_points& p, std::string&) {
            for (int k = 0; k < count; ++k) {
                // Places count points evenly from 900 MHz up to, but not including, 1100 MHz. Each
                // point has S11 = S22 = 0 and the given S21.
                p.freq.push_back((900.0 + 200.0 * k / count) * 1e6);
                p.s.push_back({0.0, s21, s21, 0.0});
            }
            return true;
        };
    };
    EXPECT_FALSE(correct_on_full_wave(f, g, interdigital(), 2, points(5, 1.0), r, record, error));
    // Five points 40 MHz apart are too few. Only the message's prefix, naming the run and the
    // count held, is checked.
    EXPECT_EQ(error.text().rfind("full-wave run 1: the simulated response holds 3 points", 0), 0u)
        << error.text();
    // An |S21| of 0.5 is about -6 dB at every point, so nothing reaches -3 dB.
    EXPECT_FALSE(correct_on_full_wave(f, g, interdigital(), 2, points(801, 0.5), r, record, error));
    EXPECT_EQ(error.text(),
              "full-wave run 1: the simulated response has no passband (|S21| nowhere reaches "
              "-3 dB)");
}

}  // namespace
}  // namespace brantover::emcorrect
