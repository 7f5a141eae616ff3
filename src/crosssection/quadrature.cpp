// Gauss-Legendre nodes by Newton's method on the Legendre polynomial, and
// Kress's logarithmic weights from the Fourier coefficients of the kernel.
#include "crosssection/quadrature.hpp"

#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

namespace brantover::crosssection {

namespace {

constexpr double pi = std::numbers::pi;

// Each root is found by Newton's method on P_n, which the three-term recurrence evaluates together
// with P_(n-1); it stops after a step below 1e-16 or after 100 iterations.
gauss_rule make_gauss(int n) {
    gauss_rule r;
    r.nodes.resize(std::size_t(n));
    r.weights.resize(std::size_t(n));
    r.barycentric.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        // Root i of P_n on [-1, 1], from the largest down.
        double x = std::cos(pi * (i + 0.75) / (n + 0.5));
        double dp = 0.0;
        for (int iteration = 0; iteration < 100; ++iteration) {
            double p0 = 1.0, p1 = x;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            // P_n' from n (x P_n - P_(n-1)) / (x^2 - 1). The roots lie strictly inside (-1, 1), so
            // the divisor is never zero.
            dp = n * (x * p1 - p0) / (x * x - 1.0);
            const double step = p1 / dp;
            x -= step;
            if (std::fabs(step) < 1e-16) break;
        }
        const double w = 2.0 / ((1.0 - x * x) * dp * dp);
        // The first guess is the largest root, so storing at n - 1 - i keeps the nodes rising.
        // Mapping [-1, 1] onto [0, 1] halves each weight, so the weights sum to 1.
        const std::size_t at = std::size_t(n - 1 - i);
        r.nodes[at] = 0.5 * (1.0 + x);
        r.weights[at] = 0.5 * w;
        // Barycentric weights for Legendre points: (-1)^i sqrt((1 - x^2) w).
        r.barycentric[at] = ((n - 1 - i) % 2 == 0 ? 1.0 : -1.0) * std::sqrt((1.0 - x * x) * w);
    }
    return r;
}

// w_j = -(2 pi / m) sum_(k<m) cos(k t_j) / k - (pi / m^2) cos(m t_j), with m = n / 2. For n = 4, m
// = 2 and w_0 = -pi - pi / 4 = -5 pi / 4.
std::vector<double> make_kress(int n) {
    const int m = n / 2;
    std::vector<double> w(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        const double t = 2.0 * pi * j / n;
        double sum = 0.0;
        for (int k = 1; k < m; ++k) sum += std::cos(k * t) / k;
        w[std::size_t(j)] = -2.0 * pi / m * sum - pi / (double(m) * m) * std::cos(m * t);
    }
    return w;
}

// The lock is held while building, so each n is built once, and the returned reference stays valid
// because no entry is ever erased.
template <class T, class Make>
const T& cached(std::map<int, T>& cache, std::mutex& lock, int n, Make make) {
    const std::lock_guard guard(lock);
    auto found = cache.find(n);
    if (found == cache.end()) found = cache.emplace(n, make(n)).first;
    return found->second;  // map nodes never move
}

}  // namespace

const gauss_rule& gauss_legendre(int n) {
    static std::map<int, gauss_rule> cache;
    static std::mutex lock;
    return cached(cache, lock, n, make_gauss);
}

const std::vector<double>& kress_log_weights(int n) {
    static std::map<int, std::vector<double>> cache;
    static std::mutex lock;
    return cached(cache, lock, n, make_kress);
}

// Uses the second barycentric form: l_k(u) = (beta_k / (u - x_k)) / sum_j beta_j / (u - x_j).
// `values` must hold one double per node.
void lagrange_at(const gauss_rule& rule, double u, double* values) {
    const std::size_t n = rule.nodes.size();
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double d = u - rule.nodes[k];
        // At a node the formula would divide by zero, but the answer there is exact: 1 at that
        // node, 0 elsewhere.
        if (d == 0.0) {
            for (std::size_t j = 0; j < n; ++j) values[j] = j == k ? 1.0 : 0.0;
            return;
        }
        values[k] = rule.barycentric[k] / d;
        sum += values[k];
    }
    for (std::size_t k = 0; k < n; ++k) values[k] /= sum;
}

}  // namespace brantover::crosssection
