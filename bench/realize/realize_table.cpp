// First-pass accuracy of the combline and interdigital realizations over
// the table of filters they are made for: each filter realized, and its
// structure's lossless response measured against the ideal coupled-resonator
// circuit's.
//
//   brantover_realize_table [combline|interdigital|both [RIPPLE_DB [bar]]]
//
// prints one line per case: the centre (geometric mean of the 3 dB edges)
// from Fo in per cent of the bandwidth, the 3 dB bandwidth against the ideal
// circuit's in per cent, the worst return loss in the design band of the
// structure and of the ideal circuit (dB), whether the case is within the
// bounds (2 % of BW, 2 %, no more than 2 dB short) and the time it took;
// then the worst of each figure and the cases outside.
//
// Combline: n = 3 ... 10, FBW 0.5, 1, 2, 5, 10, 15 %, theta0 30, 45, 60
// degrees; interdigital: n = 3 ... 10, FBW 3, 5, 10, 20, 30, 40 %. Chebyshev
// (0.05 dB unless RIPPLE_DB says otherwise), Fo 1000 MHz, every other option
// at its default (round rods unless "bar" is given).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "design/prototype.hpp"
#include "realize/realization.hpp"

namespace {

using namespace brantover;

struct table_case {
    realize::realization_kind kind;
    int n;
    double fbw, theta0;
};

std::vector<table_case> cases_of(const char* which) {
    std::vector<table_case> cases;
    const bool comb = std::strcmp(which, "interdigital") != 0;
    const bool inter = std::strcmp(which, "combline") != 0;
    for (int n = 3; n <= 10; ++n) {
        if (comb)
            for (const double fbw : {0.005, 0.01, 0.02, 0.05, 0.10, 0.15})
                for (const double theta0 : {30.0, 45.0, 60.0})
                    cases.push_back({realize::realization_kind::combline, n, fbw, theta0});
        if (inter)
            for (const double fbw : {0.03, 0.05, 0.10, 0.20, 0.30, 0.40})
                cases.push_back({realize::realization_kind::interdigital, n, fbw, 90.0});
    }
    return cases;
}

}  // namespace

int main(int argc, char** argv) {
    const char* which = argc > 1 ? argv[1] : "both";
    if (std::strcmp(which, "both") != 0 && std::strcmp(which, "combline") != 0 &&
        std::strcmp(which, "interdigital") != 0) {
        std::fprintf(stderr,
                     "usage: brantover_realize_table [combline|interdigital|both "
                     "[RIPPLE_DB [bar]]]\n");
        return 2;
    }
    const double ripple = argc > 2 ? std::atof(argv[2]) : 0.05;
    const bool bars = argc > 3 && std::strcmp(argv[3], "bar") == 0;
    std::printf(
        "Chebyshev %.3g dB, Fo 1000 MHz, %s rods, lossless structure against the ideal "
        "circuit\n",
        ripple, bars ? "bar" : "round");
    std::printf(
        "kind          n   FBW %%  theta0  centre %%BW   BW %%   RL dB  ideal RL  "
        "bounds  within     s\n");
    // The worst of each figure, in per cent and dB, and of all three in
    // units of the bounds.
    double centre = 0.0, width = 0.0, short_db = 0.0, worst = 0.0;
    std::vector<std::string> outside;
    int count = 0, met = 0;
    double longest = 0.0;
    for (const table_case& c : cases_of(which)) {
        design::filter_spec f;
        f.resp = response::chebyshev;
        f.n = c.n;
        f.f0 = 1000.0;
        f.bw = 1000.0 * c.fbw;
        f.ripple = ripple;
        f.qu = HUGE_VAL;
        realize::realize_options o;
        o.kind = c.kind;
        o.theta0 = c.kind == realize::realization_kind::combline ? c.theta0 : 45.0;
        if (bars) o.rods = crosssection::rod_shape::bar;
        char label[64];
        std::snprintf(label, sizeof label, "%-12s %2d  %5.1f  %6.0f", realize::kind_name(c.kind),
                      c.n, c.fbw * 100.0, c.theta0);
        realize::realization r;
        realize::failure error;
        const auto start = std::chrono::steady_clock::now();
        const bool done = realize::realize_bandpass(f, design::element_values(f), o, r, error);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        longest = std::max(longest, seconds);
        ++count;
        if (!done) {
            std::printf("%s  refused: %s\n", label, error.text().c_str());
            outside.push_back(std::string(label) + "  refused");
            std::fflush(stdout);
            continue;
        }
        const realize::against_bounds e = realize::measure_against(r.lossless, r.ideal, f.f0, f.bw);
        const double c_pct = (r.lossless.f0 - f.f0) / f.bw * 100.0;
        const double w_pct = (r.lossless.bw_3db / r.ideal.bw_3db - 1.0) * 100.0;
        const double s_db = r.ideal.return_loss - r.lossless.return_loss;
        const bool within = e.worst() <= 1.0;
        std::printf("%s  %+9.3f  %+6.3f  %6.2f  %8.2f  %6.3f  %-6s  %5.2f\n", label, c_pct, w_pct,
                    r.lossless.return_loss, r.ideal.return_loss, e.worst(), within ? "yes" : "NO",
                    seconds);
        std::fflush(stdout);
        if (within)
            ++met;
        else
            outside.push_back(label);
        if (std::fabs(c_pct) > std::fabs(centre)) centre = c_pct;
        if (std::fabs(w_pct) > std::fabs(width)) width = w_pct;
        short_db = std::max(short_db, s_db);
        worst = std::max(worst, e.worst());
    }
    std::printf(
        "\n%d of %d cases within the bounds; worst: centre %+.3f %% of BW, 3 dB BW "
        "%+.3f %%, return loss %.2f dB short of the ideal circuit's (%.3f of the "
        "bounds); longest %.2f s\n",
        met, count, centre, width, short_db, worst, longest);
    for (const std::string& s : outside) std::printf("outside: %s\n", s.c_str());
    return 0;
}
