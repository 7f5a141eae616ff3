// The full-wave corrections as the user reads them, text and CSV alike.
#include <gtest/gtest.h>

#include <string>

#include "design_tool/design_sheet.hpp"
#include "support/named_filter.hpp"
#include "support/precondition.hpp"

namespace brantover::design_tool {
namespace {

double csv_row(const std::string& csv, const std::string& head) {
    const std::size_t at = csv.find("\n" + head);
    brantover::testing::require(at != std::string::npos, "no CSV row " + head);
    return std::stod(csv.substr(at + 1 + head.size()));
}

// A capacitance between two neighbours' open ends is a mutual capacitance:
// its Maxwell entry is negative, and what an engineer reads (and a
// simulator takes as a capacitor between the two ends) is positive. Each
// open end's capacitance to the housing is its row's sum.
TEST(CorrectionRows, NeighbourAndHousingCapacitancesHaveTheirPhysicalSigns) {
    const filter_spec f = brantover::testing::lossless_chebyshev(3, 1000.0, 50.0, 0.05);
    design_sheet sheet = make_sheet(f, {});
    std::string error;
    brantover::testing::require(realize_sheet(sheet, realization_request{}, error), error);
    realize::model_correction& c = sheet.realized->r.options.correction;
    c.end_capacitance = Eigen::MatrixXd::Zero(3, 3);
    const double to_housing[] = {0.03e-12, -0.02e-12, 0.05e-12}, mutual[] = {0.011e-12, 0.007e-12};
    for (int i = 0; i < 3; ++i) c.end_capacitance(i, i) = to_housing[i];
    for (int i = 0; i < 2; ++i) {
        c.end_capacitance(i, i) += mutual[i];
        c.end_capacitance(i + 1, i + 1) += mutual[i];
        c.end_capacitance(i, i + 1) = c.end_capacitance(i + 1, i) = -mutual[i];
    }
    sheet.realized->em.runs.push_back({0.1, 0.001, 200, 0.9e9, 1.1e9});

    const std::string csv = design_csv(sheet);
    EXPECT_NEAR(csv_row(csv, "em_neighbour_capacitance,1,2,"), 0.011, 1e-12);
    EXPECT_NEAR(csv_row(csv, "em_neighbour_capacitance,2,3,"), 0.007, 1e-12);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(csv_row(csv, "em_open_end_capacitance," + std::to_string(i + 1) + ",,"),
                    to_housing[i] * 1e12, 1e-12)
            << i;
    std::string text = design_text(sheet);
    for (std::size_t at; (at = text.find("\n  ")) != std::string::npos;) text.replace(at, 3, " ");
    EXPECT_NE(text.find("from each open end to the housing 0.0300, -0.0200 and 0.0500 pF; between "
                        "neighbours' open ends 0.0110 and 0.0070 pF"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace brantover::design_tool
