// The stretches between fixed lines are divided where the integral of
// 1 / cell(x) reaches equal steps: the number of cells is that integral
// rounded up.
#include "endfield/graded_lines.hpp"

#include <algorithm>
#include <cmath>

namespace brantover::endfield {

namespace {

struct cell_rule {
    const std::vector<feature>& features;
    double largest, growth;
    double operator()(double x) const {
        double c = largest;
        for (const feature& f : features) {
            const double away = std::max({f.from - x, 0.0, x - f.to});
            c = std::min(c, f.cell + growth * away);
        }
        return c;
    }
};

// Cells from a to b (b > a): `samples` trapezoids of 1 / cell, and the lines
// where their running sum reaches whole steps.
void divide(double a, double b, const cell_rule& cell, std::vector<double>& lines) {
    constexpr int samples = 512;
    std::vector<double> at(samples + 1), sum(samples + 1, 0.0);
    for (int k = 0; k <= samples; ++k) at[std::size_t(k)] = a + (b - a) * k / samples;
    for (int k = 1; k <= samples; ++k) {
        const auto i = std::size_t(k);
        sum[i] = sum[i - 1] + 0.5 * (at[i] - at[i - 1]) * (1.0 / cell(at[i - 1]) + 1.0 / cell(at[i]));
    }
    const double total = sum.back();
    const int cells = std::max(1, int(std::ceil(total - 1e-6)));
    std::size_t k = 1;
    for (int c = 1; c < cells; ++c) {
        const double target = total * c / cells;
        while (sum[k] < target) ++k;
        const double t = (target - sum[k - 1]) / (sum[k] - sum[k - 1]);
        lines.push_back(at[k - 1] + t * (at[k] - at[k - 1]));
    }
    lines.push_back(b);
}

}  // namespace

std::vector<double> graded_lines(double from, double to, std::vector<double> fixed,
                                 const std::vector<feature>& features, double largest,
                                 double ratio) {
    const double apart = 1e-6 * (to - from);
    fixed.push_back(from);
    fixed.push_back(to);
    std::sort(fixed.begin(), fixed.end());
    std::vector<double> stops;
    for (const double x : fixed) {
        if (x < from - apart || x > to + apart) continue;
        const double v = std::clamp(x, from, to);
        if (stops.empty() || v - stops.back() > apart) stops.push_back(v);
    }
    if (stops.back() < to) stops.back() = to;  // the last line is `to` itself
    const cell_rule cell{features, largest, ratio - 1.0};
    std::vector<double> lines{stops.front()};
    for (std::size_t k = 1; k < stops.size(); ++k) divide(stops[k - 1], stops[k], cell, lines);
    return lines;
}

}  // namespace brantover::endfield
