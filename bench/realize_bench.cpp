// Realizations of brantover-design: a ten-resonator design from element
// values to dimensions, field solutions and corrections included (under
// 2 s). The realized structure's Touchstone file is timed with the other
// Touchstone files (touchstone_bench.cpp).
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

design::filter_spec chebyshev(int n, double fbw) {
    design::filter_spec f;
    f.resp = response::chebyshev;
    f.n = n;
    f.f0 = 1000.0;
    f.bw = 1000.0 * fbw;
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
    std::string error;
    if (!realize::realize_bandpass(f, design::element_values(f), o, r, error))
        throw std::runtime_error(error);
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

}  // namespace
