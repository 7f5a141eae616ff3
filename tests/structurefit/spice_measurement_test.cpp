// The structure's fit on measurements made by an independent simulation:
// ngspice run on the built filter's netlist, seen through port lines with a
// network analyser's noise. (brantover_structure_fit_spice_table runs the
// first-pass table's filters so.)
#ifdef BRANTOVER_NGSPICE
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "realize/realization.hpp"
#include "structurefit/structure_fit.hpp"
#include "support/precondition.hpp"
#include "support/screw_check.hpp"
#include "support/spice_measurement.hpp"
#include "support/structure_measurement.hpp"

namespace brantover::structurefit {
namespace {

// The five-rod combline example with a screw at rod 2, and a wide
// interdigital filter of poor Q behind a long port line: at the default
// band each fit is accepted, undoes the screw within 20 % (+0.005 pF) with
// its sign, leaves the other rods within a quarter of it and names only the
// screwed resonator; the drawing as built has nothing to turn; the 1.5-port
// file answers within 20 % of the two-port file; and a band of Fo -+ BW/10
// is refused or names only the screwed rod with an interval that covers it.
TEST(StructureFit, UndoesTheScrewsInNgspicesMeasurement) {
    const auto comb = realize::realization_kind::combline;
    const auto inter = realize::realization_kind::interdigital;
    const testing::built_case cases[] = {
        {comb, 5, 0.05, 45, 3000, {35, 60}, {{2, 0.10}}},
        {inter, 5, 0.20, 90, 1000, {100, 30}, {{2, 0.10}}},
    };
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("structurefit_spice_" + std::to_string(::getpid()));
    for (const testing::built_case& c : cases) {
        SCOPED_TRACE(std::string(realize::kind_name(c.kind)) + " of " +
                     std::to_string(int(c.fbw * 100)) + " %");
        design::filter_spec f;
        realize::realization r;
        std::string error;
        testing::require(testing::realize_case(c, f, r, error), "realized: " + error);
        const std::vector<double> truth = testing::screws_pf(c, f, r);
        const spice::sweep sweep{(f.f0 - 1.5 * f.bw) * 1e6, (f.f0 + 1.5 * f.bw) * 1e6, 801};
        std::vector<double> freq;
        std::vector<design::s_params> drawn, built;
        ASSERT_TRUE(
            testing::spice_response(BRANTOVER_NGSPICE, r.model, sweep, dir, freq, drawn, error))
            << error;
        ASSERT_TRUE(testing::spice_response(BRANTOVER_NGSPICE,
                                            testing::built_structure(r.model, truth), sweep, dir,
                                            freq, built, error))
            << error;
        const std::vector<double> g = design::element_values(f);
        const auto fitted = [&](const std::vector<design::s_params>& s, bool half,
                                const fit::fit_options& o = {}) {
            return fit_structure(f, g, r, testing::seen_through(freq, s, c.lines, {}, 7, half), o);
        };

        const testing::screw_verdict as_drawn = testing::judge_screws(fitted(drawn, false), {});
        EXPECT_TRUE(as_drawn.passed()) << as_drawn.fault;
        const structure_fit_result two = fitted(built, false);
        const testing::screw_verdict v = testing::judge_screws(two, truth);
        EXPECT_TRUE(v.passed()) << v.fault;
        std::string fault;
        EXPECT_TRUE(testing::same_answers(fitted(built, true), two, fault)) << fault;

        fit::fit_options inside;
        inside.band_low_hz = (f.f0 - 0.1 * f.bw) * 1e6;
        inside.band_high_hz = (f.f0 + 0.1 * f.bw) * 1e6;
        try {
            EXPECT_TRUE(testing::narrow_band_honest(fitted(built, false, inside), truth, fault))
                << fault;
        } catch (const fit::fit_error&) {
            // Refused: what such a band deserves.
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace brantover::structurefit
#endif
