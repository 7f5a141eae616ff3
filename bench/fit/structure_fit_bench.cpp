// Time of one fit of the realized structure's TEM model to a synthetic
// measurement of 801 points over Fo -+ 1.5 BW: the example filter (Chebyshev
// 0.05 dB, 1000 / 50 MHz) realized with n rods, built with screws turned in
// at two open ends (each moving its resonator by 0.2 to 0.5 BW/n, one up
// and one down: the tuning errors the fit is made for), measured through
// port lines of 0 to 100 mm with a network analyser's noise. Each iteration
// fits the next of four built filters (screws at other rods and of other
// sizes), so that no single lucky or hard filter sets the time.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "realize/realization.hpp"
#include "structurefit/structure_fit.hpp"
#include "structurefit/structure_unknowns.hpp"
#include "support/structure_measurement.hpp"
#include "support/synthetic_measurement.hpp"

namespace {

using namespace brantover;

void BM_StructureFit(benchmark::State& state) {
    const int n = int(state.range(0));
    const auto kind = state.range(1) == 0 ? realize::realization_kind::combline
                                          : realize::realization_kind::interdigital;
    design::filter_spec f;
    realize::realization r;
    std::string error;
    if (!testing::realized_example(kind, n, f, r, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto g = design::element_values(f);
    const auto freq =
        fit::testing::sweep_hz((f.f0 - 1.5 * f.bw) * 1e6, (f.f0 + 1.5 * f.bw) * 1e6, 801);
    std::mt19937_64 random(2026);
    std::uniform_int_distribution<int> rod(0, n - 1);
    std::uniform_real_distribution<double> detuning(0.2, 0.5), line(0.0, 100.0);
    const std::vector<double> slope = structurefit::mhz_per_pf(r.model, f.f0 * 1e6);
    // The screw at rod i that moves its resonator by d BW/n (down for d > 0).
    const auto pf = [&](int i) { return -detuning(random) * f.bw / n / slope[std::size_t(i)]; };
    std::vector<fit::measurement> measurements;
    for (unsigned i = 0; i < 4; ++i) {
        std::vector<double> extra(std::size_t(n), 0.0);
        const int up = rod(random), down = rod(random);
        extra[std::size_t(up)] -= pf(up);
        extra[std::size_t(down)] += pf(down);
        measurements.push_back(testing::measured_structure(testing::built_structure(r.model, extra),
                                                           freq, {line(random), line(random)}, {},
                                                           i + 1));
    }
    std::size_t next = 0;
    int converged = 0;
    for (auto _ : state) {
        const structurefit::structure_fit_result x =
            structurefit::fit_structure(f, g, r, measurements[next]);
        converged += x.fit.converged ? 1 : 0;
        benchmark::DoNotOptimize(x);
        next = (next + 1) % measurements.size();
    }
    state.counters["converged"] =
        benchmark::Counter(double(converged) / double(state.iterations()));
}
BENCHMARK(BM_StructureFit)
    ->Args({5, 0})
    ->Args({5, 1})
    ->Args({10, 0})
    ->Args({10, 1})
    ->ArgNames({"n", "interdigital"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
