// Edges by bisection, the worst return loss by sampling and golden-section
// refinement of the worst sample.
#include "realize/response_figures.hpp"

#include <algorithm>
#include <cmath>

#include "design/passband.hpp"

namespace brantover::realize {

namespace {

// Power gain |S21|^2, the quantity the edge search compares with the half-power level.
double power(const std::function<design::s_params(double)>& s, double f) {
    return std::norm(s(f).s21);
}

double reflection(const std::function<design::s_params(double)>& s, double f) {
    return std::abs(s(f).s11);
}

// The first frequency from f0 towards `direction` where |S21|^2 falls below
// `level`.
double edge(const std::function<design::s_params(double)>& s, double f0, double bw, double level,
            double direction) {
    // Walks outwards in steps of a two-hundredth of the bandwidth, up to 20000 steps (100
    // bandwidths), and gives 0 if the walk reaches zero frequency.
    const double step = bw / 200.0;
    double inside = f0, outside = f0;
    for (int k = 1; k < 20000; ++k) {
        outside = f0 + direction * step * k;
        if (outside <= 0.0) return 0.0;
        if (power(s, outside) < level) break;
        inside = outside;
    }
    // Sixty halvings keep `inside` above the level and `outside` below it, shrinking the bracket
    // to rounding.
    for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (inside + outside);
        (power(s, mid) < level ? outside : inside) = mid;
    }
    return 0.5 * (inside + outside);
}

}  // namespace

double against_bounds::worst() const {
    // Return loss is not taken absolute: a better return loss than the ideal's is negative and
    // never the worst.
    return std::max({std::fabs(centre), std::fabs(bandwidth), return_loss});
}

against_bounds measure_against(const response_figures& realized, const response_figures& ideal,
                               double f0, double bw) {
    against_bounds a;
    // E.g. realized centre 101 MHz, Fo 100 MHz, bandwidth 10 MHz: 1 / (0.02 * 10) = 5 bounds off.
    a.centre = (realized.f0 - f0) / (first_pass.centre * bw);
    a.bandwidth = (realized.bw_3db / ideal.bw_3db - 1.0) / first_pass.bandwidth;
    a.return_loss = (ideal.return_loss - realized.return_loss) / first_pass.return_loss_db;
    return a;
}

double band_edge(double f0, double bw, double omega) {
    const double half = omega * bw / f0 / 2.0;
    // Solves f/Fo - Fo/f = omega * FBW for f; Fo 100, bandwidth 10, omega 1 gives half 0.05 and f
    // = 105.125 MHz.
    return f0 * (half + std::sqrt(half * half + 1.0));
}

response_figures measure_response(const std::function<design::s_params(double)>& s, double f0,
                                  double bw, int n) {
    const double lo = band_edge(f0, bw, -1.0), hi = band_edge(f0, bw, 1.0);
    // More samples for higher orders, since each order adds a ripple.
    const int samples = 60 * n + 40;
    double peak = 0.0, worst = 0.0, worst_at = f0;
    const double spacing = (hi - lo) / samples;
    for (int k = 0; k <= samples; ++k) {
        const double f = lo + spacing * k;
        const design::s_params p = s(f);
        peak = std::max(peak, std::norm(p.s21));
        if (std::abs(p.s11) > worst) worst = std::abs(p.s11), worst_at = f;
    }
    // Golden section on the worst reflection's neighbourhood.
    double a = std::max(lo, worst_at - spacing), b = std::min(hi, worst_at + spacing);
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int k = 0; k < 60; ++k) {
        const double c = b - ratio * (b - a), d = a + ratio * (b - a);
        // Keeps the side with the larger |S11|, since the search is for a maximum.
        if (reflection(s, c) > reflection(s, d))
            b = d;
        else
            a = c;
    }
    // The refined point can only raise the sampled worst.
    worst = std::max(worst, reflection(s, 0.5 * (a + b)));

    response_figures r;
    r.low = edge(s, f0, bw, design::half_power(peak), -1.0);
    r.high = edge(s, f0, bw, design::half_power(peak), 1.0);
    r.f0 = design::passband_centre(r.low, r.high);
    r.bw_3db = r.high - r.low;
    // No reflection at all gives an infinite return loss.
    r.return_loss = worst > 0.0 ? -20.0 * std::log10(worst) : HUGE_VAL;
    return r;
}

}  // namespace brantover::realize
