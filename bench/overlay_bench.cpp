// A Touchstone file of 100,000 points drawn by brantover-plot: each point
// read, turned into loss, VSWR, delay and phase, and put into the thinned
// curves of a picture; and the reading alone, for what drawing adds.
//
//   build/bench/brantover_bench --benchmark_filter='Overlay|TouchstoneRead'
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>
#include <string>

#include "plot/plot_script.hpp"
#include "tools/touchstone_reader.hpp"

namespace {

using namespace brantover;
using namespace brantover::plot;

constexpr long points = 100'000;

// A line of 20 ns behind a small reflection, 900 to 1100 MHz, in dB and
// degrees as brantover-design writes: the phase turns 4 times.
std::string file_text() {
    std::string s = "# MHZ S DB R 50\n";
    for (long k = 0; k < points; ++k) {
        const double f = 900.0 + 200.0 * double(k) / double(points - 1);
        const double angle = std::remainder(-360.0 * f * 20e-3, 360.0);
        const std::string a = std::to_string(angle);
        s += std::to_string(f) + " -20 0 -0.5 " + a + " -0.5 " + a + " -20 0\n";
    }
    return s;
}

void BM_TouchstoneRead(benchmark::State& state) {
    const std::string text = file_text();
    for (auto _ : state) {
        tools::touchstone_summary summary;
        tools::read_error error;
        if (!tools::read_touchstone("line.s2p", text, {}, summary, error)) std::abort();
        benchmark::DoNotOptimize(summary.points);
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_TouchstoneRead)->Unit(benchmark::kMillisecond);

void BM_TouchstoneOverlay(benchmark::State& state) {
    const std::string text = file_text();
    tools::touchstone_summary summary;
    tools::read_error error;
    if (!tools::read_touchstone("line.s2p", text, {}, summary, error)) std::abort();
    for (auto _ : state) {
        picture p = files_picture({"line.s2p"});
        add_files(p, {"line.s2p"}, {summary}, 1000.0);
        prepare_picture(p);
        begin_files(p);
        touchstone_trace trace(1, [&](const trace_row& row) { add_trace_row(p, 0, row); });
        tools::touchstone_summary again;
        if (!tools::read_touchstone(
                "line.s2p", text, [&](const tools::s_parameters& s) { trace.add(s); }, again,
                error))
            std::abort();
        trace.finish();
        finish_picture(p);
        benchmark::DoNotOptimize(p.panels.back().curves.back().points.points.size());
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_TouchstoneOverlay)->Unit(benchmark::kMillisecond);

}  // namespace
