/*
 * Checks that fit_measurement refuses unusable measurements with a fit_error whose message is one
 * line naming the reason, and that a user's band and an over-dense sweep are handled. Each refusal
 * case starts from one noiseless measurement of a 4-resonator, 50 MHz Chebyshev design and spoils
 * a single thing through a callback. The second test fits inside a narrower band and over 6001
 * points, checking the band and point count reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "fit/fit.hpp"
#include "fit_fixture.hpp"

namespace brantover::fit {
namespace {

using testing::built_filter;
using testing::chebyshev;
using testing::default_sweep;
using testing::design_case;
using testing::noise;

// Built exactly to its design and measured without noise, so any refusal comes from the spoiled
// item alone.
measurement exact_measurement(const design_case& d, const std::vector<double>& freq) {
    built_filter b;
    b.chain = design::designed_chain(d.f, d.g);
    return testing::measured(b, freq, noise{0.0, 0.0});
}

// Each measurement the fit cannot take is refused with one line saying why.
TEST(FitErrors, RefusedWithOneLine) {
    const design_case d = chebyshev(4, 50.0);
    // 201 points over Fo -+ 1.5 BW, that is 925 to 1075 MHz, which the band message below quotes.
    const measurement good = exact_measurement(d, default_sweep(d.f, 201));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct case_ {
        const char* what;
        // Mutates the copies of design, measurement and options handed to it.
        std::function<void(design_case&, measurement&, fit_options&)> spoil;
        const char* says;
    };
    const case_ cases[] = {
        {"a bandstop design",
         [](design_case& c, measurement&, fit_options&) { c.f.design = filter_design::bandstop; },
         "not a bandstop one"},
        {"a missing S22", [](design_case&, measurement& m, fit_options&) { m.s22.pop_back(); },
         "four S-parameters at every frequency"},
        {"frequencies out of order",
         [](design_case&, measurement& m, fit_options&) { std::swap(m.freq[10], m.freq[11]); },
         "measured frequency 12 does not follow"},
        {"a NaN",
         [&](design_case&, measurement& m, fit_options&) {
             // Only the real part is NaN, which is enough to be refused.
             m.s21[5] = {nan, 0.0};
         },
         "are not numbers"},
        {"a gain", [](design_case&, measurement& m, fit_options&) { m.s11[7] = 20.0; },
         "not those of a passive filter"},
        {"a band not covered",
         [](design_case&, measurement&, fit_options& o) {
             // 900 MHz lies below the sweep's first point at 925 MHz.
             o.band_low_hz = 900e6;
             o.band_high_hz = 1050e6;
         },
         "the measurement covers 925 MHz to 1075 MHz, not the band 900 MHz to 1050 MHz"},
        {"an empty band",
         [](design_case&, measurement&, fit_options& o) {
             // Low above high leaves no band at all.
             o.band_low_hz = 1050e6;
             o.band_high_hz = 1000e6;
         },
         "is not a band"},
        {"too few points",
         [&](design_case&, measurement& m, fit_options&) {
             // One point short of the 32 the fit asks of 4 resonators.
             m = exact_measurement(d, default_sweep(d.f, 31));
         },
         "the band holds 31 measured frequencies; a fit of 4 resonators needs at least 32"},
        {"no passband",
         [](design_case&, measurement& m, fit_options&) {
             // Scaling both transmissions by 0.05 drops them about 26 dB.
             for (auto& s : m.s21) s *= 0.05;
             for (auto& s : m.s12) s *= 0.05;
         },
         "no passband in the band 925 MHz to 1075 MHz"},
        {"a line search without length",
         [&](design_case&, measurement&, fit_options& o) { o.longest_line_mm = nan; },
         "options are out of range"},
    };
    for (const case_& c : cases) {
        // Fresh copies for each case, so the spoils never pile up.
        design_case dc = d;
        measurement m = good;
        fit_options o;
        c.spoil(dc, m, o);
        try {
            fit_measurement(dc.f, dc.g, m, o);
            // Reached only if no fit_error was thrown.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const fit_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
            // The refusal must be one line.
            EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
        }
    }
}

// A band of the user's inside the measurement is fitted over its own
// points; a measurement denser than 2001 points is thinned evenly.
TEST(FitErrors, BandAndDensity) {
    const design_case d = chebyshev(4, 50.0);
    fit_options o;
    o.band_low_hz = 960e6;
    o.band_high_hz = 1040e6;
    // 301 points over 150 MHz step 0.5 MHz, so 960 to 1040 MHz holds 80 / 0.5 + 1 = 161.
    const fit_result r =
        fit_measurement(d.f, d.g, exact_measurement(d, default_sweep(d.f, 301)), o);
    EXPECT_TRUE(r.converged);
    EXPECT_EQ(r.band_low_hz, 960e6);
    EXPECT_EQ(r.band_high_hz, 1040e6);
    EXPECT_EQ(r.points, 161);  // every half MHz, both ends

    // 6001 points exceed 2001, so the fit must thin them.
    const fit_result dense =
        fit_measurement(d.f, d.g, exact_measurement(d, default_sweep(d.f, 6001)));
    EXPECT_TRUE(dense.converged);
    EXPECT_LE(dense.points, 2001);
    EXPECT_GE(dense.points, 1500);
}

}  // namespace
}  // namespace brantover::fit
