// A Touchstone file of 100,000 points of a 20-resonator filter, as
// brantover-design --touchstone writes it: every point computed, formatted
// and written to the unnamed output file (left unnamed, so no disk flush is
// timed); the same points computed and formatted alone; and the 801 points
// of a realized structure's file.
//
//   build/bench/brantover_bench --benchmark_filter='Touchstone'
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "design_tool/design_sheet.hpp"
#include "tools/whole_output.hpp"

namespace {

using namespace brantover;
using namespace brantover::design;
using namespace brantover::design_tool;

constexpr long points = 100'000;

design_sheet sheet_of(filter_design which) {
    filter_spec f;
    f.resp = response::chebyshev;
    f.design = which;
    f.n = 20;
    f.f0 = 1000.0;
    f.bw = 50.0;
    f.ripple = 0.05;
    f.qu = 1000.0;
    return make_sheet(f, {});
}

// 900 to 1100 MHz in 100,000 points: passband and both skirts.
double frequency(long k) { return 900.0 + 200.0 * double(k) / double(points - 1); }

void BM_TouchstoneFile(benchmark::State& state) {
    const filter_design which =
        state.range(0) == 0 ? filter_design::bandpass : filter_design::bandstop;
    const design_sheet sheet = sheet_of(which);
    const touchstone_circuit circuit{which, bandstop_lines::quarter_wave};
    const std::string folder = std::filesystem::temp_directory_path().string();
    for (auto _ : state) {
        brantover::tools::output_file file;
        std::string error;
        if (!file.open(folder + "/brantover-bench.s2p", error)) std::abort();
        std::string lines = touchstone_head(sheet, circuit, "");
        for (long k = 0; k < points; ++k) {
            append_touchstone_line(lines, sheet, circuit, frequency(k));
            if (lines.size() >= (1 << 16)) {
                file.write(lines);
                lines.clear();
            }
        }
        file.write(lines);
    }
    state.SetItemsProcessed(state.iterations() * points);
}

void BM_TouchstoneLines(benchmark::State& state) {
    const design_sheet sheet = sheet_of(filter_design::bandpass);
    const touchstone_circuit circuit{filter_design::bandpass, bandstop_lines::ideal_inverters};
    std::string lines;
    for (auto _ : state) {
        for (long k = 0; k < points; ++k) {
            append_touchstone_line(lines, sheet, circuit, frequency(k));
            if (lines.size() >= (1 << 16)) lines.clear();
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * points);
}

// The Touchstone file of a realized structure as brantover-design --realize
// writes it by default: Fo -+ 2 BW in 801 points, the structure's model made
// ready and every point computed with its conductor loss, formatted and written
// (time measured: docs/measured-figures.md). Ten combline resonators at 5 %;
// the realization itself is timed apart (realize_bench.cpp).
void BM_RealizedTouchstone801(benchmark::State& state) {
    filter_spec f;
    f.resp = response::chebyshev;
    f.n = 10;
    f.f0 = 1000.0;
    f.bw = 50.0;
    f.ripple = 0.05;
    f.qu = 1000.0;
    design_sheet sheet = make_sheet(f, {});
    std::string error;
    if (!realize_sheet(sheet, realization_request{}, error)) std::abort();
    const std::string folder = std::filesystem::temp_directory_path().string();
    for (auto _ : state) {
        const realize::tem_model model(sheet.realized->r.model, true);
        const touchstone_circuit circuit{filter_design::bandpass, bandstop_lines::ideal_inverters,
                                         &model};
        brantover::tools::output_file file;
        if (!file.open(folder + "/brantover-bench.s2p", error)) std::abort();
        std::string lines = touchstone_head(sheet, circuit, "");
        for (int k = 0; k <= 800; ++k)
            append_touchstone_line(lines, sheet, circuit,
                                   f.f0 - 2.0 * f.bw + 4.0 * f.bw * k / 800.0);
        file.write(lines);
    }
}

}  // namespace

// 0: bandpass, 1: bandstop with quarter-wave lines.
BENCHMARK(BM_TouchstoneFile)->ArgName("bandstop")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TouchstoneLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealizedTouchstone801)->Unit(benchmark::kMillisecond);
