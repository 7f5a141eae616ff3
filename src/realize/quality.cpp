// Unloaded Q from the surface charge.
#include "realize/quality.hpp"

#include <cmath>
#include <numbers>

#include "realize/physics.hpp"

namespace brantover::realize {

line_loss line_loss_matrices(const Eigen::MatrixXd& capacitance,
                             const Eigen::MatrixXd& charge_square) {
    const Eigen::MatrixXd inverse = capacitance.inverse();
    line_loss l;
    l.resistance = inverse * charge_square * inverse;
    // Averaging with the transpose cancels the small asymmetry that rounding in the inverse
    // leaves, so the resistance and end-wall matrices are symmetric.
    l.resistance = 0.5 * (l.resistance + l.resistance.transpose()).eval();
    l.end_wall = 0.5 * (inverse + inverse.transpose());
    return l;
}

std::vector<double> resonator_q(const Eigen::MatrixXd& capacitance,
                                const Eigen::MatrixXd& charge_square, double length, double theta0,
                                double f0_hz, double conductivity) {
    const double w0 = 2.0 * std::numbers::pi * f0_hz;
    const double rs = surface_resistance(f0_hz, conductivity);
    // Example: at theta0 = pi/2, sin(pi) = 0 gives J = length / 2; as theta0 falls toward 0, J
    // rises toward the full length.
    const double j = length / 2.0 * (1.0 + std::sin(2.0 * theta0) / (2.0 * theta0));
    std::vector<double> q;
    for (Eigen::Index i = 0; i < capacitance.rows(); ++i)
        q.push_back(w0 * mu0 * j / (rs * (1.0 + j * charge_square(i, i) / capacitance(i, i))));
    return q;
}

double filter_q(const std::vector<double>& q, const std::vector<double>& g) {
    double loss = 0.0, weight = 0.0;
    for (std::size_t i = 0; i < q.size(); ++i) {
        // g[0] is skipped, so g needs q.size() + 1 entries at least. With every Q equal, the
        // result is that Q.
        loss += g[i + 1] / q[i];
        weight += g[i + 1];
    }
    return weight / loss;
}

}  // namespace brantover::realize
