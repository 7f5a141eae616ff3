// brantover-design --spice: ngspice, run on the realized structure's
// netlist from another folder, gives the tool's own Touchstone file; so does
// the structure rebuilt from the CSV rows alone, which also give the
// lossless figures the CSV prints; and the names a run would overwrite are
// refused.
#include <cmath>
#include <complex>
#include <map>
#include <numbers>

#include "design_tool/design_fixture.hpp"
#include "realize/response_figures.hpp"
#include "shared/physical_constants.hpp"
#include "spice/netlist.hpp"
#include "support/spice_measurement.hpp"
#include "tools/touchstone_file.hpp"

namespace brantover::design_tool::testing {
namespace {

using Spice = design_tool;

// The rows of one quantity, by their indices ("3,4" or "3,").
using quantity_rows = std::map<std::string, std::map<std::string, double>>;

quantity_rows rows_of(const std::string& csv) {
    quantity_rows q;
    for (const csv_row& r : realization_rows(csv)) q[r.quantity][r.i + "," + r.j] = r.value;
    return q;
}

double one(const quantity_rows& q, const std::string& name, const std::string& at = ",") {
    const auto rows = q.find(name);
    brantover::testing::require(rows != q.end() && rows->second.count(at) == 1,
                                "no row " + name + " " + at);
    return rows->second.at(at);
}

// An n by n matrix of a quantity's rows, `scale` times; entries without a
// row are 0.
Eigen::MatrixXd matrix(const quantity_rows& q, const std::string& name, int n, double scale) {
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n, n);
    const auto rows = q.find(name);
    if (rows == q.end()) return m;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            const auto at = rows->second.find(std::to_string(i) + "," + std::to_string(j));
            if (at != rows->second.end()) m(i - 1, j - 1) = at->second * scale;
        }
    return m;
}

// The structure as a user rebuilds it from the CSV rows and the manual's
// conventions: nothing of the tool's but the rows.
realize::tem_structure structure_from_rows(const quantity_rows& q) {
    const int n = int(q.at("rod_x").size());
    realize::tem_structure t;
    t.capacitance = matrix(q, "capacitance", n, eps0);
    t.length = one(q, "rod_length") * 1e-3;
    const bool offset = q.count("near_wall_capacitance") > 0;
    t.offset = offset ? one(q, "housing_length") * 1e-3 - t.length : 0.0;
    for (int i = 1; i <= n; ++i) {
        t.short_end.push_back(int(one(q, "rod_short_end", std::to_string(i) + ",")));
        const auto& loading = q.at("loading_capacitance");
        const auto c = loading.find(std::to_string(i) + ",");
        t.loading.push_back(c == loading.end() ? 0.0 : c->second * 1e-12);
    }
    if (offset) {
        const Eigen::MatrixXd alone = matrix(q, "near_wall_capacitance", n, eps0);
        for (int wall = 0; wall < 2; ++wall) {
            t.alone[std::size_t(wall)] = Eigen::MatrixXd::Zero(n, n);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    if (t.short_end[std::size_t(i)] == wall && t.short_end[std::size_t(j)] == wall)
                        t.alone[std::size_t(wall)](i, j) = alone(i, j);
        }
    }
    // The full-wave corrections, where there are any, add to the ends.
    t.end_capacitance =
        matrix(q, "end_capacitance", n, 1e-12) + matrix(q, "em_end_capacitance", n, 1e-12);
    t.gap_inductance = matrix(q, "gap_inductance", n, 1e-9);
    const std::array<int, 2> rods{1, n};
    for (std::size_t k = 0; k < 2; ++k) {
        const std::string rod = std::to_string(rods[k]) + ",";
        const double tap = one(q, "tap_height", rod) * 1e-3;
        t.ports[k].rod = rods[k] - 1;
        t.ports[k].z = t.short_end[std::size_t(rods[k] - 1)] == 0 ? tap : t.length + t.offset - tap;
        t.wires[k].length = one(q, "tap_wire_length", rod) * 1e-3;
        t.wires[k].impedance = one(q, "tap_wire_impedance", rod);
        const auto em = q.find("em_junction_inductance");
        t.wires[k].junction =
            (one(q, "tap_junction_inductance", rod) + (em == q.end() ? 0.0 : em->second.at(rod))) *
            1e-9;
    }
    t.conductivity = one(q, "conductivity");
    t.resistance = matrix(q, "loss_resistance", n, 1.0);
    t.end_wall = matrix(q, "loss_end_wall", n, 1.0);
    return t;
}

#ifdef BRANTOVER_NGSPICE
// Runs ngspice on `netlist` from the folder `from`: it wrote `s2p` and said
// no error.
::testing::AssertionResult run_ngspice(const std::string& netlist, const std::string& s2p,
                                       const std::string& from) {
    std::string said;
    if (brantover::testing::run_ngspice(BRANTOVER_NGSPICE, netlist, s2p, from, said))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << said;
}

// ngspice's points against the tool's at every frequency both have (the
// tool's a subset): within 0.01 dB and 0.1 degrees in S11, S21 and S22
// where |S| is above -120 dB; below, where both solutions lose digits to
// cancellation, within 1e-8 (-160 dB).
void expect_agreement(const std::vector<tools::s_parameters>& spice,
                      const std::vector<tools::s_parameters>& tool) {
    std::size_t next = 0, matched = 0;
    double worst_db = 0.0, worst_degrees = 0.0;
    for (const tools::s_parameters& t : tool) {
        while (next < spice.size() && spice[next].frequency < t.frequency - 1.0) ++next;
        ASSERT_LT(next, spice.size());
        ASSERT_NEAR(spice[next].frequency, t.frequency, 1.0);
        ++matched;
        const tools::s_parameters& s = spice[next];
        for (const auto& [a, b] : {std::pair{s.s11, t.s11}, {s.s21, t.s21}, {s.s22, t.s22}}) {
            if (std::abs(b) < 1e-6) {
                EXPECT_LT(std::abs(a - b), 1e-8) << t.frequency;
                continue;
            }
            worst_db = std::max(worst_db, std::fabs(20.0 * std::log10(std::abs(a) / std::abs(b))));
            worst_degrees =
                std::max(worst_degrees, std::fabs(std::arg(a / b)) * 180.0 / std::numbers::pi);
        }
    }
    EXPECT_EQ(matched, tool.size());
    EXPECT_LE(worst_db, 0.01);
    EXPECT_LE(worst_degrees, 0.1);
    std::printf("    %zu points: within %.2g dB and %.2g degrees\n", matched, worst_db,
                worst_degrees);
}
#endif

struct realized_case {
    const char* kind;
    const char* n;
    double f0, bw;
};

// A combline and an interdigital filter (its rods offset along z: the rows
// of the rods alone near each wall).
const realized_case realized_cases[] = {{"combline", "5", 1000.0, 50.0},
                                        {"interdigital", "5", 2000.0, 200.0}};

TEST_F(Spice, NetlistAndRowsGiveTheToolsResponse) {
    for (const realized_case& c : realized_cases) {
        SCOPED_TRACE(c.kind);
        const auto mhz = [](double v) { return std::to_string(v); };
        const tool_result r = run({"--response",
                                   "chebyshev",
                                   "--n",
                                   c.n,
                                   "--f0",
                                   mhz(c.f0),
                                   "--bw",
                                   mhz(c.bw),
                                   "--ripple",
                                   "0.05",
                                   "--realize",
                                   c.kind,
                                   "--csv",
                                   "--spice",
                                   at("x.cir"),
                                   "--touchstone",
                                   at("tool.s2p"),
                                   "--start",
                                   mhz(c.f0 - 2.0 * c.bw),
                                   "--stop",
                                   mhz(c.f0 + 2.0 * c.bw),
                                   "--step",
                                   mhz(c.bw / 200.0)});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<tools::s_parameters> tool = touchstone_points(at("tool.s2p"));
        ASSERT_EQ(tool.size(), 801u);
        const quantity_rows q = rows_of(r.out);
        const realize::tem_structure rebuilt = structure_from_rows(q);

        // The lossless structure the rows make has the figures they print.
        const realize::tem_model lossless(rebuilt, false);
        ASSERT_TRUE(lossless.valid()) << lossless.error();
        const realize::response_figures figures = realize::measure_response(
            [&](double f) { return lossless.response(f * 1e6); }, c.f0, c.bw, std::atoi(c.n));
        EXPECT_NEAR(figures.f0, one(q, "lossless_f0"), 1e-6 * c.f0);
        EXPECT_NEAR(figures.bw_3db, one(q, "lossless_bw_3db"), 1e-6 * c.bw);
        EXPECT_NEAR(figures.return_loss, one(q, "lossless_return_loss"), 1e-4);

        const std::string text = read_file(at("x.cir"));
        EXPECT_NE(text.find("ngspice -b x.cir"), std::string::npos);
        EXPECT_NE(text.find("wrs2p $inputdir/x.s2p"), std::string::npos);
        // The rebuilt structure written as a netlist of its own.
        std::string netlist, error;
        ASSERT_TRUE(spice::write_netlist(rebuilt, spice::default_sweep(c.f0, c.bw), "rows", "",
                                         "rows.s2p", netlist, error))
            << error;
        write_file(at("rows.cir"), netlist);
#ifdef BRANTOVER_NGSPICE
        for (const char* name : {"x", "rows"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(run_ngspice(at(std::string(name) + ".cir"), at(std::string(name) + ".s2p"),
                                    at("elsewhere")));
            const std::vector<tools::s_parameters> spice =
                touchstone_points(at(std::string(name) + ".s2p"));
            ASSERT_EQ(spice.size(), 1201u);
            expect_agreement(spice, tool);
        }
#endif
    }
}

// A run would write FILE.s2p beside FILE.cir: never over a file of the
// user's that the same command reads or writes; and its name stays plain.
TEST_F(Spice, NamesARunWouldOverwriteAreRefused) {
    const std::string report = example();
    write_file(at("m.s2p"),
               read_file(std::string(BRANTOVER_TEST_DIR) + "/../example/measured.s2p"));
    const struct {
        std::vector<std::string> args;
        const char* part;
    } cases[] = {
        {{report, "--realize", "combline", "--spice", at("t.cir"), "--touchstone", at("t.s2p")},
         "the Touchstone file"},
        {{report, "--realize", "combline", "--spice", at("m.cir"), "--fit", at("m.s2p")},
         "the measured file"},
        {{report, "--realize", "combline", "--spice", at("a b.cir")}, "not a plain file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        expect_failure(run(c.args), c.part);
        EXPECT_FALSE(std::filesystem::exists(at("x.cir")));
        EXPECT_FALSE(std::filesystem::exists(at("t.cir")));
    }
}

}  // namespace
}  // namespace brantover::design_tool::testing
