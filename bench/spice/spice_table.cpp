// ngspice on the realized structures' netlists against the tool's own TEM
// model, over the cases of the realizations' first-pass table: each filter
// realized (Chebyshev 0.05 dB, Fo 1000 MHz, copper), its netlist run by
// ngspice in a folder of its own, and ngspice's S-parameters compared with
// the model's at every point of the sweep (Fo -+ 3 BW, 1201 points).
//
//   brantover_spice_table [NGSPICE]
//
// prints one line per case: the largest difference in dB and in degrees of
// S11, S21 and S22 wherever |S| is above -120 dB (and where and at what |S|
// the largest in degrees is); below, where both
// solutions lose their digits to cancellation, the largest |dS| in dB; the
// lowest |S| in dB; and ngspice's time; then the worst of each.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "design/prototype.hpp"
#include "realize/realization.hpp"
#include "spice/netlist.hpp"

namespace {

using namespace brantover;

// Below -120 dB the figures are compared as |dS| alone.
constexpr double floor_magnitude = 1e-6;

struct table_case {
    realize::realization_kind kind;
    int n;
    double fbw, theta0;
};

// The first-pass test's cases (Chebyshev only).
const table_case cases[] = {
    {realize::realization_kind::combline, 3, 0.005, 45},
    {realize::realization_kind::combline, 3, 0.05, 30},
    {realize::realization_kind::combline, 5, 0.05, 45},
    {realize::realization_kind::combline, 5, 0.15, 30},
    {realize::realization_kind::combline, 8, 0.02, 60},
    {realize::realization_kind::combline, 8, 0.10, 45},
    {realize::realization_kind::combline, 10, 0.005, 30},
    {realize::realization_kind::combline, 10, 0.15, 45},
    {realize::realization_kind::combline, 10, 0.05, 60},
    {realize::realization_kind::interdigital, 3, 0.03, 90},
    {realize::realization_kind::interdigital, 5, 0.03, 90},
    {realize::realization_kind::interdigital, 10, 0.03, 90},
    {realize::realization_kind::interdigital, 3, 0.20, 90},
    {realize::realization_kind::interdigital, 4, 0.30, 90},
    {realize::realization_kind::interdigital, 5, 0.20, 90},
    {realize::realization_kind::interdigital, 8, 0.10, 90},
    {realize::realization_kind::interdigital, 10, 0.40, 90},
};

// The points of ngspice's RI Touchstone file: frequency and S11 S21 S12 S22.
std::vector<std::vector<double>> read_ri(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        std::vector<double> v;
        const char* p = line.c_str();
        for (char* end = nullptr;; p = end) {
            const double x = std::strtod(p, &end);
            if (end == p) break;
            v.push_back(x);
        }
        if (v.size() == 9) rows.push_back(v);
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string ngspice = argc > 1 ? argv[1] : "ngspice";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("brantover_spice_table_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::printf(
        "kind          n   FBW %%  theta0  max dB   max deg   at MHz  |S| dB   deep dB  lowest dB  "
        "ngspice s\n");
    double worst_db = 0.0, worst_deg = 0.0, longest = 0.0;
    for (const table_case& c : cases) {
        design::filter_spec f;
        f.resp = response::chebyshev;
        f.n = c.n;
        f.f0 = 1000.0;
        f.bw = 1000.0 * c.fbw;
        f.ripple = 0.05;
        f.qu = HUGE_VAL;
        realize::realize_options o;
        o.kind = c.kind;
        o.theta0 = c.kind == realize::realization_kind::combline ? c.theta0 : 45.0;
        char label[64];
        std::snprintf(label, sizeof label, "%-12s %2d  %5.1f  %6.0f", realize::kind_name(c.kind),
                      c.n, c.fbw * 100.0, c.theta0);
        realize::realization r;
        realize::failure error;
        if (!realize::realize_bandpass(f, design::element_values(f), o, r, error)) {
            std::printf("%s  refused: %s\n", label, error.text().c_str());
            continue;
        }
        const spice::sweep sweep = spice::default_sweep(f.f0, f.bw);
        std::string netlist, why;
        if (!spice::write_netlist(r.model, sweep, "table", "", "case.s2p", netlist, why)) {
            std::printf("%s  no netlist: %s\n", label, why.c_str());
            continue;
        }
        std::ofstream((dir / "case.cir").string()) << netlist;
        std::filesystem::remove(dir / "case.s2p");
        const std::string command = ngspice + " -b '" + (dir / "case.cir").string() + "' > '" +
                                    (dir / "log").string() + "' 2>&1";
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::vector<std::vector<double>> rows = read_ri((dir / "case.s2p").string());
        if (status == -1 || rows.size() != std::size_t(sweep.points)) {
            std::printf("%s  ngspice wrote %zu points\n", label, rows.size());
            continue;
        }
        const realize::tem_model model(r.model, true);
        double db = 0.0, deg = 0.0, deep = 0.0, lowest = 0.0, deg_at = 0.0, deg_level = 0.0;
        for (const std::vector<double>& row : rows) {
            const design::s_params s = model.response(row[0]);
            const std::complex<double> spice11(row[1], row[2]), spice21(row[3], row[4]),
                spice22(row[7], row[8]);
            for (const auto& [a, b] :
                 {std::pair{spice11, s.s11}, {spice21, s.s21}, {spice22, s.s22}}) {
                lowest = std::min(lowest, 20.0 * std::log10(std::abs(b)));
                if (std::abs(b) < floor_magnitude) {
                    deep = std::max(deep, std::abs(a - b));
                    continue;
                }
                const double d = std::fabs(20.0 * std::log10(std::abs(a) / std::abs(b)));
                const double g = std::fabs(std::arg(a / b)) * 180.0 / std::numbers::pi;
                if (d > db) db = d;
                if (g > deg) {
                    deg = g;
                    deg_at = row[0] * 1e-6;
                    deg_level = 20.0 * std::log10(std::abs(b));
                }
            }
        }
        std::printf("%s  %7.1e  %7.1e  %7.1f %6.1f  %8.1f  %8.1f  %6.2f\n", label, db, deg, deg_at,
                    deg_level, deep > 0.0 ? 20.0 * std::log10(deep) : -999.0, lowest, seconds);
        std::fflush(stdout);
        worst_db = std::max(worst_db, db);
        worst_deg = std::max(worst_deg, deg);
        longest = std::max(longest, seconds);
    }
    std::filesystem::remove_all(dir);
    std::printf("\nworst: %.2g dB, %.2g degrees; longest ngspice run %.2f s\n", worst_db, worst_deg,
                longest);
    return 0;
}
