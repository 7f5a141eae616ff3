// The fit's accuracy over a table of synthetic measurements: for each
// number of resonators, many built filters with random errors within the
// bounds, each fitted and compared with its known truth.
//
//   brantover_fit_table [CASES [FBW_PERCENT [DETUNING [SEED]]]]
//
// prints one line per n: fits that converged, fits within the bounds
// (frequencies 1 % of BW, couplings and Qe 2 %, Qu 10 %), the measurements
// refused (no passband: |S21| below -20 dB everywhere), the worst error
// of each kind over the converged fits, and the mean and longest time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "support/synthetic_measurement.hpp"

namespace {

using namespace brantover;
namespace synthetic = brantover::fit::testing;

struct worst {
    double f = 0.0, k = 0.0, qe = 0.0, qu = 0.0;
};

double pct(double value, double truth) { return std::fabs(value / truth - 1.0) * 100.0; }

}  // namespace

int main(int argc, char** argv) {
    const int cases = argc > 1 ? std::atoi(argv[1]) : 20;
    const double fbw_pct = argc > 2 ? std::atof(argv[2]) : 5.0;
    synthetic::error_bounds bounds;
    if (argc > 3) bounds.detuning = std::atof(argv[3]);
    const unsigned long seed = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 1;
    std::printf(
        "Chebyshev 0.1 dB, Fo 1000 MHz, FBW %.3g %%, detuning -+%.3g BW/n, 801 points, "
        "%d cases per n\n",
        fbw_pct, bounds.detuning, cases);
    std::printf(
        " n  refused converged  within  worst: f %%BW    k %%   Qe %%   Qu %%   mean s  max s\n");
    for (int n = 3; n <= 10; ++n) {
        design::filter_spec f;
        f.resp = response::chebyshev;
        f.n = n;
        f.f0 = 1000.0;
        f.bw = 1000.0 * fbw_pct / 100.0;
        f.ripple = 0.1;
        f.qu = std::numeric_limits<double>::infinity();
        const auto g = design::element_values(f);
        const auto freq =
            synthetic::sweep_hz((f.f0 - 1.5 * f.bw) * 1e6, (f.f0 + 1.5 * f.bw) * 1e6, 801);
        std::mt19937_64 random(seed * 1000 + unsigned(n));
        int converged = 0, within = 0, refused = 0;
        worst w;
        double total = 0.0, longest = 0.0;
        for (int c = 0; c < cases; ++c) {
            const synthetic::built_filter truth = synthetic::random_filter(f, g, bounds, random);
            const fit::measurement m = synthetic::measure(truth, freq, synthetic::noise{}, random);
            const auto start = std::chrono::steady_clock::now();
            fit::fit_result r;
            try {
                r = fit::fit_measurement(f, g, m);
            } catch (const fit::fit_error&) {
                ++refused;
            }
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            total += seconds;
            longest = std::max(longest, seconds);
            if (!r.converged) continue;
            ++converged;
            worst e;
            for (int i = 0; i < n; ++i)
                e.f = std::max(e.f, std::fabs(r.resonators[std::size_t(i)].f_mhz -
                                              truth.chain.f[std::size_t(i)]) /
                                        f.bw * 100.0);
            for (int i = 0; i + 1 < n; ++i)
                e.k = std::max(e.k, pct(r.k[std::size_t(i)].value * r.k[std::size_t(i)].value,
                                        truth.chain.coupling_squared[std::size_t(i)] *
                                            truth.chain.fbw * truth.chain.fbw) /
                                        2.0);
            const double fbw = truth.chain.fbw;
            e.qe = std::max(
                pct(r.qe_in.value, truth.chain.in.termination * truth.chain.in.resonator / fbw),
                pct(r.qe_out.value, truth.chain.out.resonator * truth.chain.out.termination / fbw));
            e.qu = pct(r.qu, 1.0 / truth.chain.loss);
            if (e.f <= 1.0 && e.k <= 2.0 && e.qe <= 2.0 && e.qu <= 10.0) ++within;
            w.f = std::max(w.f, e.f);
            w.k = std::max(w.k, e.k);
            w.qe = std::max(w.qe, e.qe);
            w.qu = std::max(w.qu, e.qu);
        }
        std::printf("%2d  %5d  %5d/%-4d %5d     %8.3f %6.2f %6.2f %6.2f  %6.3f %6.3f\n", n, refused,
                    converged, cases, within, w.f, w.k, w.qe, w.qu, total / cases, longest);
        std::fflush(stdout);
    }
}
