// The structure's fit on the examples (Chebyshev 0.05 dB, 1000 / 50 MHz,
// combline and interdigital, 5 and 10 rods): built with known screws at
// one or two open ends, measured over the default band (801 points)
// through port lines with a network analyser's noise, two-port and
// 1.5-port, and fitted (two also over Fo -+ BW/10 and Fo -+ BW); each line
// gives the screws against the truth with their 95 % intervals, the worst
// other rod, the residual, the Qu, the turning lines and the time.
//
//   brantover_structure_fit_table
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "realize/realization.hpp"
#include "structurefit/structure_fit.hpp"
#include "support/structure_measurement.hpp"
#include "support/synthetic_measurement.hpp"

int main() {
    using namespace brantover;
    struct case_row {
        realize::realization_kind kind;
        int n;
        std::vector<double> extra_pf;
        bool one_and_a_half_port;
        double band_bw = 0.0;  // the band Fo -+ this BW; 0: the default
    };
    const auto comb = realize::realization_kind::combline;
    const auto inter = realize::realization_kind::interdigital;
    const case_row cases[] = {
        {comb, 5, {}, false},
        {comb, 5, {0.0, 0.05}, false},
        {comb, 5, {0.0, 0.05}, true},
        {comb, 5, {0.0, 0.05, 0.0, -0.03}, false},
        {comb, 5, {0.0, 0.05}, false, 0.1},
        {comb, 5, {0.0, 0.05}, false, 1.0},
        {inter, 5, {}, false},
        {inter, 5, {0.0, 0.0, 0.05}, false},
        {inter, 5, {0.0, 0.0, 0.05}, true},
        {inter, 5, {0.03, 0.0, 0.0, -0.05}, false},
        {comb, 10, {0.0, 0.0, 0.05, 0.0, 0.0, 0.0, -0.03}, false},
        {inter, 10, {0.0, 0.0, 0.05, 0.0, 0.0, 0.0, -0.03}, false},
    };
    std::printf(
        "Chebyshev 0.05 dB, Fo 1000 MHz, BW 50 MHz; 801 points over Fo -+ 1.5 BW; port lines "
        "35 / 70 mm; noise 0.02 dB / 0.2 deg\n");
    std::printf(
        "kind          n  file  screws: rod truth -> fitted (95 %%)      "
        "worst other  rms dS21  Qu fit/drawn  turns  s\n");
    for (const case_row& c : cases) {
        design::filter_spec f;
        realize::realization r;
        std::string error;
        if (!testing::realized_example(c.kind, c.n, f, r, error)) {
            std::printf("not realized: %s\n", error.c_str());
            continue;
        }
        const auto freq =
            fit::testing::sweep_hz((f.f0 - 1.5 * f.bw) * 1e6, (f.f0 + 1.5 * f.bw) * 1e6, 801);
        const fit::measurement m =
            testing::measured_structure(testing::built_structure(r.model, c.extra_pf), freq,
                                        {35.0, 70.0}, {}, 7, c.one_and_a_half_port);
        const auto start = std::chrono::steady_clock::now();
        fit::fit_options o;
        if (c.band_bw > 0.0) {
            o.band_low_hz = (f.f0 - c.band_bw * f.bw) * 1e6;
            o.band_high_hz = (f.f0 + c.band_bw * f.bw) * 1e6;
        }
        structurefit::structure_fit_result x;
        try {
            x = structurefit::fit_structure(f, design::element_values(f), r, m, o);
        } catch (const fit::fit_error& e) {
            x.fit.refusal = e.what();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const char* kind = c.kind != comb     ? "interdigital"
                           : c.band_bw == 0.1 ? "comb +-BW/10"
                           : c.band_bw == 1.0 ? "comb +-BW"
                                              : "combline";
        if (!x.fit.converged) {
            std::printf("%-12s %2d  %s  refused: %s (%.2f s)\n", kind, c.n,
                        c.one_and_a_half_port ? "1.5 " : "2   ", x.fit.refusal.c_str(), seconds);
            continue;
        }
        std::string screws;
        double other = 0.0;
        for (int i = 0; i < c.n; ++i) {
            const double truth = std::size_t(i) < c.extra_pf.size() ? c.extra_pf[i] : 0.0;
            if (truth == 0.0) {
                other = std::max(other, std::fabs(x.extra_pf[std::size_t(i)]));
                continue;
            }
            char text[96];
            std::snprintf(text, sizeof text, "%d %+.3f -> %+.5f (%.5f)  ", i + 1, truth,
                          x.extra_pf[std::size_t(i)], x.extra_ci95_pf[std::size_t(i)]);
            screws += text;
        }
        if (screws.empty()) screws = "none";
        std::printf("%-12s %2d  %s  %-38s %.5f pF  %6.1f dB  %5.0f/%5.0f  %5zu  %.2f\n", kind, c.n,
                    c.one_and_a_half_port ? "1.5 " : "2   ", screws.c_str(), other,
                    x.fit.rms_s21_db, x.fit.qu, x.fit.qu_design, x.fit.advice.size(), seconds);
    }
}
