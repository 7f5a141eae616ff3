// Time of one fit of the coupled-resonator model to a synthetic
// measurement of 801 points over Fo -+ 1.5 BW, with every error of the
// accuracy table (detuning, couplings, Qe, Qu, port lines, noise). Each
// iteration fits the next of eight built filters, so that no single lucky
// or hard filter sets the time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "support/synthetic_measurement.hpp"

namespace {

using namespace brantover;
namespace synthetic = brantover::fit::testing;

void BM_Fit(benchmark::State& state) {
    design::filter_spec f;
    f.n = int(state.range(0));
    f.f0 = 1000.0;
    f.bw = 50.0;
    f.ripple = 0.1;
    f.qu = std::numeric_limits<double>::infinity();
    const auto g = design::element_values(f);
    const auto freq =
        synthetic::sweep_hz((f.f0 - 1.5 * f.bw) * 1e6, (f.f0 + 1.5 * f.bw) * 1e6, 801);
    std::mt19937_64 random(2026);
    std::vector<fit::measurement> measurements;
    for (int i = 0; i < 8; ++i)
        measurements.push_back(synthetic::measure(
            synthetic::random_filter(f, g, synthetic::error_bounds{}, random), freq, {}, random));
    std::size_t next = 0;
    int converged = 0;
    for (auto _ : state) {
        const fit::fit_result r = fit::fit_measurement(f, g, measurements[next]);
        converged += r.converged ? 1 : 0;
        benchmark::DoNotOptimize(r);
        next = (next + 1) % measurements.size();
    }
    state.counters["converged"] =
        benchmark::Counter(double(converged) / double(state.iterations()));
}
BENCHMARK(BM_Fit)->Arg(3)->Arg(6)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(16);

}  // namespace

BENCHMARK_MAIN();
