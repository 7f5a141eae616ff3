// Realizations of brantover-design: a ten-resonator design from element values
// to dimensions, field solutions and corrections included, and the shipped
// example's five resonators from Fo 0.001 to 10,000,000 MHz (each as fast as at
// 1 GHz). Times measured: docs/measured-figures.md. The realized structure's
// Touchstone file is timed with the other Touchstone files
// (touchstone_bench.cpp).
//
//   build/bench/brantover_bench --benchmark_filter='Realiz'
#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "design/prototype.hpp"
#include "realize/realization.hpp"

namespace {

using namespace brantover;

design::filter_spec chebyshev(int n, double fbw, double f0 = 1000.0) {
    design::filter_spec f;
    f.resp = response::chebyshev;
    f.n = n;
    f.f0 = f0;
    f.bw = f0 * fbw;
    f.ripple = 0.05;
    f.qu = HUGE_VAL;
    return f;
}

realize::realization design(const design::filter_spec& f, realize::realization_kind kind,
                            crosssection::rod_shape rods) {
    realize::realize_options o;
    o.kind = kind;
    o.rods = rods;
    realize::realization r;
    realize::failure error;
    if (!realize::realize_bandpass(f, design::element_values(f), o, r, error))
        throw std::runtime_error(error.text());
    return r;
}

// Ten resonators: combline at 5 and 15 %, interdigital at 20 and 40 %, and
// the combline with bars.
void BM_RealizeTenResonators(benchmark::State& state) {
    const auto kind = state.range(0) == 0 ? realize::realization_kind::combline
                                          : realize::realization_kind::interdigital;
    const auto rods =
        state.range(2) == 0 ? crosssection::rod_shape::round : crosssection::rod_shape::bar;
    const design::filter_spec f = chebyshev(10, double(state.range(1)) / 100.0);
    for (auto _ : state) benchmark::DoNotOptimize(design(f, kind, rods));
}
BENCHMARK(BM_RealizeTenResonators)
    ->Args({0, 5, 0})
    ->Args({0, 15, 0})
    ->Args({1, 20, 0})
    ->Args({1, 40, 0})
    ->Args({0, 5, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Five resonators at 5 %, Fo 10^k MHz, combline and interdigital: far
// below 0.5 GHz and above 4 GHz the structure is one within scaled, its tap
// wire with its housing.
void BM_RealizeAtCentreFrequency(benchmark::State& state) {
    const auto kind = state.range(1) == 0 ? realize::realization_kind::combline
                                          : realize::realization_kind::interdigital;
    const design::filter_spec f = chebyshev(5, 0.05, std::pow(10.0, double(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(design(f, kind, crosssection::rod_shape::round));
}
BENCHMARK(BM_RealizeAtCentreFrequency)
    ->ArgsProduct({{-3, 0, 2, 3, 7}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
