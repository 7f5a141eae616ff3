// The structure's fit on measurements made by an independent simulation:
// filters of the realizations' first-pass table (Chebyshev 0.05 dB, Fo
// 1000 MHz, combline and interdigital, 3 to 40 % bandwidth, 4 to 8 rods),
// each realized with an unloaded Q from 1,000 to 5,000 (through the
// conductor's conductivity), built with known screws at one or two open
// ends (each moving its resonator 5 to 15 % of BW), simulated by ngspice
// from the netlist over Fo -+ 1.5 BW (801 points), seen through port lines
// of 0 to 100 mm with a network analyser's noise (0.02 dB / 0.2 deg), and
// fitted at the default band. Four files a filter: as drawn, as built, as
// built with S12 = S22 = 0, and as built over Fo -+ BW/10.
//
//   brantover_structure_fit_spice_table [NGSPICE]
//
// prints one line per file: the band fitted, the residual, each screw's
// truth against the fit with its 95 % interval (* where it misses the
// truth), the worst rod without a screw, the criteria (S status 0, U screws undone within 20 % +
// 0.005 pF with their sign, O other rods within a quarter of the largest screw, T turning lines
// only for screwed rods - none as drawn, H the 1.5-port file within 20 % of the two-port's, N the
// narrow band refused or naming only screwed rods with intervals that cover them; y or n, - not
// judged) and the fit's time; then how many files pass each.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "realize/realization.hpp"
#include "structurefit/structure_fit.hpp"
#include "support/screw_check.hpp"
#include "support/spice_measurement.hpp"
#include "support/structure_measurement.hpp"

namespace {

using namespace brantover;

const auto comb = realize::realization_kind::combline;
const auto inter = realize::realization_kind::interdigital;

// kind, n, FBW, theta0, Qu, port lines mm, screws {rod, part of BW down}.
const testing::built_case cases[] = {
    {comb, 5, 0.05, 45, 3000, {35, 60}, {{2, 0.10}}},
    {comb, 4, 0.05, 30, 1000, {0, 0}, {{1, 0.08}, {4, -0.12}}},
    {comb, 6, 0.10, 45, 5000, {100, 20}, {{3, 0.15}}},
    {comb, 8, 0.10, 60, 2000, {50, 100}, {{2, -0.10}, {6, 0.07}}},
    {comb, 5, 0.15, 30, 1500, {80, 10}, {{1, 0.12}}},
    {comb, 7, 0.15, 45, 4000, {10, 90}, {{4, -0.05}, {7, 0.10}}},
    {comb, 6, 0.05, 60, 2500, {60, 60}, {{5, 0.10}}},
    {inter, 5, 0.03, 90, 5000, {20, 45}, {{3, 0.10}}},
    {inter, 8, 0.03, 90, 1200, {100, 100}, {{2, 0.06}, {7, -0.10}}},
    {inter, 4, 0.10, 90, 3000, {0, 70}, {{2, 0.12}}},
    {inter, 5, 0.20, 90, 1000, {100, 30}, {{2, 0.10}}},
    {inter, 6, 0.20, 90, 2000, {40, 0}, {{1, -0.08}, {4, 0.10}}},
    {inter, 7, 0.30, 90, 4000, {70, 30}, {{4, 0.10}}},
    {inter, 4, 0.40, 90, 1500, {25, 100}, {{2, 0.15}, {3, -0.05}}},
    {inter, 8, 0.40, 90, 5000, {90, 50}, {{5, 0.08}}},
};

struct tally {
    int files = 0, passed = 0;
    void add(bool ok) {
        ++files;
        passed += ok ? 1 : 0;
    }
};

const char* yn(bool ok) { return ok ? "y" : "n"; }

struct fitted {
    structurefit::structure_fit_result x;
    double seconds = 0.0;
};

fitted fit_once(const design::filter_spec& f, const realize::realization& r,
                const fit::measurement& m, const fit::fit_options& o) {
    fitted out;
    const auto start = std::chrono::steady_clock::now();
    try {
        out.x = structurefit::fit_structure(f, design::element_values(f), r, m, o);
    } catch (const fit::fit_error& e) {
        out.x.fit.refusal = e.what();
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

// Each screw: truth -> fitted (95 %), * where the interval misses the
// truth; or what was refused.
std::string screws_text(const fitted& a, const std::vector<double>& truth) {
    if (!a.x.fit.converged) return "refused";
    std::string s;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        if (truth[i] == 0.0) continue;
        char text[80];
        const bool covered = std::fabs(a.x.extra_pf[i] - truth[i]) <= a.x.extra_ci95_pf[i];
        std::snprintf(text, sizeof text, "%zu %+.5f->%+.5f(%.5f)%s ", i + 1, truth[i],
                      a.x.extra_pf[i], a.x.extra_ci95_pf[i], covered ? "" : "*");
        s += text;
    }
    return s.empty() ? "none" : s;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string ngspice = argc > 1 ? argv[1] : "ngspice";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("brantover_structure_fit_spice_table_" + std::to_string(::getpid()));
    std::printf(
        "Chebyshev 0.05 dB, Fo 1000 MHz; ngspice over Fo -+ 1.5 BW, 801 points; noise 0.02 dB / "
        "0.2 deg; fitted at the default band unless said\n");
    std::printf(
        "filter           Qu    lines mm  file      band MHz         rms dB  screws: rod truth -> "
        "fitted pF (95 %%)                    other pF  S U O T H N  fit s\n");
    tally status, undone, others, turns, half, narrow;
    std::vector<std::string> faults;
    for (const testing::built_case& c : cases) {
        char label[40];
        std::snprintf(label, sizeof label, "%s %d %2.0f%%%s", c.kind == comb ? "comb" : "inter",
                      c.n, c.fbw * 100.0,
                      c.kind == comb ? (" t" + std::to_string(int(c.theta0))).c_str() : "");
        design::filter_spec f;
        realize::realization r;
        std::string error;
        if (!testing::realize_case(c, f, r, error)) {
            std::printf("%-15s not realized: %s\n", label, error.c_str());
            continue;
        }
        const std::vector<double> truth = testing::screws_pf(c, f, r);
        const spice::sweep sweep{(f.f0 - 1.5 * f.bw) * 1e6, (f.f0 + 1.5 * f.bw) * 1e6, 801};
        std::vector<double> freq, freq_built;
        std::vector<design::s_params> drawn_s, built_s;
        if (!testing::spice_response(ngspice, r.model, sweep, dir, freq, drawn_s, error) ||
            !testing::spice_response(ngspice, testing::built_structure(r.model, truth), sweep, dir,
                                     freq_built, built_s, error)) {
            std::printf("%-15s %s\n", label, error.c_str());
            continue;
        }
        const fit::measurement drawn = testing::seen_through(freq, drawn_s, c.lines, {}, 7);
        const fit::measurement built = testing::seen_through(freq_built, built_s, c.lines, {}, 7);
        const fit::measurement built_half =
            testing::seen_through(freq_built, built_s, c.lines, {}, 7, true);
        fit::fit_options inside;
        inside.band_low_hz = (f.f0 - 0.1 * f.bw) * 1e6;
        inside.band_high_hz = (f.f0 + 0.1 * f.bw) * 1e6;

        const fitted fits[] = {fit_once(f, r, drawn, {}), fit_once(f, r, built, {}),
                               fit_once(f, r, built_half, {}), fit_once(f, r, built, inside)};
        const char* names[] = {"drawn", "built", "1.5-port", "+-BW/10"};
        const testing::screw_verdict as_drawn = testing::judge_screws(fits[0].x, {});
        const testing::screw_verdict two = testing::judge_screws(fits[1].x, truth);
        const testing::screw_verdict one_and_a_half = testing::judge_screws(fits[2].x, truth);
        std::string half_fault, narrow_fault;
        const bool same = testing::same_answers(fits[2].x, fits[1].x, half_fault);
        const bool honest = testing::narrow_band_honest(fits[3].x, truth, narrow_fault);
        status.add(as_drawn.converged);
        turns.add(as_drawn.named_only_moved);
        status.add(two.converged);
        undone.add(two.undone);
        others.add(two.others_left);
        turns.add(two.named_only_moved);
        half.add(same);
        narrow.add(honest);
        const std::string crit[] = {
            std::string(yn(as_drawn.converged)) + " - - " + yn(as_drawn.named_only_moved) + " - -",
            std::string(yn(two.converged)) + " " + yn(two.undone) + " " + yn(two.others_left) +
                " " + yn(two.named_only_moved) + " - -",
            std::string(yn(one_and_a_half.converged)) + " " + yn(one_and_a_half.undone) + " " +
                yn(one_and_a_half.others_left) + " " + yn(one_and_a_half.named_only_moved) + " " +
                yn(same) + " -",
            std::string("- - - - - ") + yn(honest)};
        const std::string fault[] = {
            as_drawn.fault, two.fault,
            one_and_a_half.fault.empty() ? half_fault : one_and_a_half.fault, narrow_fault};
        for (int k = 0; k < 4; ++k) {
            const structurefit::structure_fit_result& x = fits[k].x;
            const double low = k == 3 ? inside.band_low_hz : (f.f0 - 1.5 * f.bw) * 1e6;
            const double high = k == 3 ? inside.band_high_hz : (f.f0 + 1.5 * f.bw) * 1e6;
            char lines[24], qu[16], rms[16], other[16];
            std::snprintf(lines, sizeof lines, "%3.0f/%-3.0f", c.lines.in_mm, c.lines.out_mm);
            std::snprintf(qu, sizeof qu, "%5.0f", r.qu_estimate);
            std::snprintf(rms, sizeof rms, "%6.1f",
                          x.fit.points > 0 ? x.fit.rms_s21_db : std::nan(""));
            std::snprintf(other, sizeof other, "%.4f",
                          x.fit.converged ? (k == 0   ? as_drawn.worst_other_pf
                                             : k == 2 ? one_and_a_half.worst_other_pf
                                                      : two.worst_other_pf)
                                          : std::nan(""));
            std::printf("%-15s %5s  %-8s  %-8s  %7.2f-%-7.2f  %6s  %-58s  %-8s  %s  %5.1f\n",
                        k == 0 ? label : "", k == 0 ? qu : "", k == 0 ? lines : "", names[k],
                        (x.fit.points > 0 ? x.fit.band_low_hz : low) * 1e-6,
                        (x.fit.points > 0 ? x.fit.band_high_hz : high) * 1e-6, rms,
                        screws_text(fits[k], k == 0 ? std::vector<double>{} : truth).c_str(), other,
                        crit[k].c_str(), fits[k].seconds);
            if (!fault[k].empty() || (!x.fit.converged && k < 3))
                faults.push_back(std::string(label) + " " + names[k] + ": " +
                                 (fault[k].empty() ? x.fit.refusal : fault[k]));
            if (k == 3 && !x.fit.converged)
                std::printf("%-15s %5s  %-8s  %-8s  refused: %s\n", "", "", "", "",
                            x.fit.refusal.c_str());
            if (x.fit.converged && (!x.fit.advice.empty() || !x.fit.unsure.empty())) {
                std::string turning;
                for (const fit::tuning_advice& a : x.fit.advice)
                    turning += (a.what == fit::element::resonator ? " r" : " e") +
                               std::to_string(a.index) +
                               (a.way == fit::turn::raise ? " raise" : " lower");
                for (const fit::tuning_advice& a : x.fit.unsure)
                    turning += (a.what == fit::element::resonator ? " (r" : " (e") +
                               std::to_string(a.index) + " unsure)";
                std::printf("%-15s %5s  %-8s  %-8s  turns:%s; Qu fit %.0f, lines %.1f/%.1f mm\n",
                            "", "", "", "", turning.c_str(), x.fit.qu, x.fit.lines.in_mm,
                            x.fit.lines.out_mm);
            }
        }
        std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);
    std::printf(
        "\npassed: S status 0 %d/%d, U screws undone %d/%d, O other rods %d/%d, T turning lines "
        "%d/%d, H 1.5-port %d/%d, N narrow band %d/%d\n",
        status.passed, status.files, undone.passed, undone.files, others.passed, others.files,
        turns.passed, turns.files, half.passed, half.files, narrow.passed, narrow.files);
    for (const std::string& fault : faults) std::printf("  %s\n", fault.c_str());
    return 0;
}
