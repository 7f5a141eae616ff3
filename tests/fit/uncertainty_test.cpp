#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "fit/uncertainty.hpp"

namespace brantover::fit {
namespace {

// A straight line a + b x at points x in [-1, 1], one residual each.
class line_cost : public ceres::SizedCostFunction<201, 2> {
  public:
    explicit line_cost(std::vector<double> y) : y_(std::move(y)) {}
    static double x(int k) { return -1.0 + 2.0 * k / 200.0; }
    bool Evaluate(double const* const* p, double* residuals, double** jacobians) const override {
        for (int k = 0; k < 201; ++k) {
            residuals[k] = p[0][0] + p[0][1] * x(k) - y_[std::size_t(k)];
            if (jacobians && jacobians[0]) {
                jacobians[0][2 * k] = 1.0;
                jacobians[0][2 * k + 1] = x(k);
            }
        }
        return true;
    }

  private:
    std::vector<double> y_;
};

// The least-squares line through y: {a, b}.
std::vector<double> fitted(const std::vector<double>& y) {
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (int k = 0; k < 201; ++k) {
        const double x = line_cost::x(k);
        sx += x;
        sy += y[std::size_t(k)];
        sxx += x * x;
        sxy += x * y[std::size_t(k)];
    }
    const double b = (201.0 * sxy - sx * sy) / (201.0 * sxx - sx * sx);
    return {(sy - b * sx) / 201.0, b};
}

// The line 1 + 2x measured with an analyser's noise, white from point to
// point, has the textbook intervals (sigma / sqrt(N) for a); measured
// with a smooth error the line does not follow (a model's own error, here
// a slow ripple), the points count as fewer and the 95 % intervals cover
// the values' true errors, which the textbook intervals would not.
TEST(Uncertainty, ResidualsThatFollowEachOtherCountAsFewerPoints) {
    std::mt19937_64 random(5);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<double> white, smooth;
    for (int k = 0; k < 201; ++k) {
        const double x = line_cost::x(k);
        white.push_back(1.0 + 2.0 * x + noise(random));
        smooth.push_back(1.0 + 2.0 * x + 0.02 * std::sin(2.0 * std::numbers::pi * x + 0.3));
    }
    {
        const std::vector<double> p = fitted(white);
        const line_cost cost(white);
        const std::vector<double> sigma = standard_deviations(cost, {p.data()}, 201);
        EXPECT_NEAR(sigma[0], 0.01 / std::sqrt(201.0), 0.15 * 0.01 / std::sqrt(201.0));
    }
    const std::vector<double> p = fitted(smooth);
    const line_cost cost(smooth);
    const std::vector<double> sigma = standard_deviations(cost, {p.data()}, 201);
    EXPECT_LE(std::fabs(p[0] - 1.0), ci95_factor * sigma[0]);
    EXPECT_LE(std::fabs(p[1] - 2.0), ci95_factor * sigma[1]);
    // Taken as 201 independent points, s^2 / (N - 2) alone, the slope's
    // interval would not cover its error.
    double squares = 0.0, xx = 0.0;
    for (int k = 0; k < 201; ++k) {
        const double x = line_cost::x(k), r = p[0] + p[1] * x - smooth[std::size_t(k)];
        squares += r * r;
        xx += x * x;
    }
    EXPECT_GT(std::fabs(p[1] - 2.0), ci95_factor * std::sqrt(squares / 199.0 / xx));
}

}  // namespace
}  // namespace brantover::fit
