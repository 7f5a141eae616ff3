// The worked example's measurement, example/measured.s2p: the README's
// Chebyshev filter (5 resonators, 0.05 dB, Fo 1000 MHz, BW 50 MHz, unloaded
// Q 1000) built with known errors and measured as a network analyser would,
// through port lines and with noise. The same file every time:
//
//   build/bench/brantover_measured_example > example/measured.s2p
#include <cstdio>
#include <random>

#include "design/coupled_resonators.hpp"
#include "design/prototype.hpp"
#include "support/synthetic_measurement.hpp"

int main() {
    using namespace brantover;
    namespace synthetic = fit::testing;
    design::filter_spec f;
    f.resp = response::chebyshev;
    f.n = 5;
    f.f0 = 1000.0;
    f.bw = 50.0;
    f.ripple = 0.05;
    f.qu = 1000.0;
    const auto g = design::element_values(f);

    synthetic::built_filter built;
    built.chain = design::designed_chain(f, g);
    built.chain.f = {1000.35, 999.10, 998.76, 1001.60, 1000.20};  // MHz
    built.chain.coupling_squared[1] *= 1.041 * 1.041;             // k(2,3) 4.1 % tight
    built.chain.coupling_squared[3] *= 0.965 * 0.965;             // k(4,5) 3.5 % loose
    built.chain.out.resonator *= 1.05;                            // Qe5 5 % high
    built.chain.loss = 1.0 / 850.0;                               // Qu 850, not 1000
    built.lines = {42.0, 118.0};                                  // mm of line at each port

    std::mt19937_64 random(22);
    const fit::measurement m = synthetic::measure(built, synthetic::sweep_hz(900e6, 1100e6, 801),
                                                  synthetic::noise{0.02, 0.2}, random);
    const std::string text = synthetic::touchstone_ghz_ri(
        m,
        "! A synthetic measurement of a built Chebyshev filter, 5 resonators, 0.05 dB,\n"
        "! Fo 1000 MHz, BW 50 MHz, designed for an unloaded Q of 1000: made by\n"
        "! bench/fit/measured_example.cpp with known errors (resonators 1 to 5 at\n"
        "! 1000.35, 999.10, 998.76, 1001.60 and 1000.20 MHz, k(2,3) 4.1 % tight,\n"
        "! k(4,5) 3.5 % loose, Qe5 5 % high, Qu 850), 42 mm and 118 mm of line at the\n"
        "! ports, and noise of 0.02 dB and 0.2 degrees rms.\n");
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::ferror(stdout) ? 1 : 0;
}
