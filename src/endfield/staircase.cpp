// Newton steps on C = 2 pi / ln(k D / d), whose d(C / target) / d ln d is
// about C / 2 pi, until two trials of a rod differ; then the secant of the
// two, since the staircase moves in steps as nodes enter the rod.
#include "endfield/staircase.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brantover::endfield {

std::vector<double> matched_diameters(const staircase_capacitance& capacitance,
                                      const std::vector<double>& target, std::vector<double> drawn,
                                      double tolerance, int trials) {
    const std::size_t n = drawn.size();
    std::vector<double> last_size(n, 0.0), last_error(n, 0.0);
    std::vector<double> best = drawn;
    double best_worst = HUGE_VAL;
    for (int step = 0; step < trials; ++step) {
        const std::vector<double> c = capacitance(drawn);
        double worst = 0.0;
        std::vector<double> next = drawn;
        for (std::size_t k = 0; k < n; ++k) {
            const double error = c[k] / target[k] - 1.0;
            worst = std::max(worst, std::fabs(error));
            double slope = c[k] / (2.0 * std::numbers::pi);
            const double moved = std::log(drawn[k] / last_size[k]);
            if (step > 0 && std::fabs(moved) > 1e-9 && (error - last_error[k]) / moved > 0.0)
                slope = (error - last_error[k]) / moved;
            last_size[k] = drawn[k];
            last_error[k] = error;
            next[k] = drawn[k] * std::exp(std::clamp(-error / slope, -0.1, 0.1));
        }
        if (worst < best_worst) {
            best_worst = worst;
            best = drawn;
        }
        if (worst < tolerance) break;
        drawn = next;
    }
    return best;
}

}  // namespace brantover::endfield
