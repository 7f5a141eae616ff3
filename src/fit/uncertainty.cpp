#include "fit/uncertainty.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>

namespace brantover::fit {

namespace {

// (1 + rho) / (1 - rho) for the correlation rho of each point's residuals
// with the next point's, row by row, over the rows counted; 1 where they
// alternate or do not follow each other. At most `most`.
double correlation_growth(const std::vector<double>& residuals, const std::vector<bool>& counted,
                          std::size_t points, double most) {
    const std::size_t rows = residuals.size();
    if (points < 2 || rows % points != 0) return 1.0;
    const std::size_t per_point = rows / points;
    double across = 0.0, own = 0.0;
    for (std::size_t k = 0; k + 1 < points; ++k)
        for (std::size_t c = 0; c < per_point; ++c) {
            const std::size_t at = k * per_point + c, next = at + per_point;
            if (!counted[at] || !counted[next]) continue;
            across += residuals[at] * residuals[next];
            own += 0.5 * (residuals[at] * residuals[at] + residuals[next] * residuals[next]);
        }
    if (!(own > 0.0) || !(across > 0.0)) return 1.0;
    const double rho = std::min(across / own, 1.0);
    return rho >= 1.0 ? most : std::min((1.0 + rho) / (1.0 - rho), most);
}

}  // namespace

std::vector<double> standard_deviations(const ceres::CostFunction& cost,
                                        const std::vector<const double*>& blocks,
                                        std::size_t points) {
    const std::vector<int32_t>& sizes = cost.parameter_block_sizes();
    const int rows = cost.num_residuals();
    int cols = 0;
    for (int32_t s : sizes) cols += s;
    std::vector<double> sigma(static_cast<std::size_t>(cols),
                              std::numeric_limits<double>::infinity());
    if (rows <= cols) return sigma;
    std::vector<double> residuals(static_cast<std::size_t>(rows));
    std::vector<std::vector<double>> jacobian(sizes.size());
    std::vector<double*> pointers;
    for (std::size_t b = 0; b < sizes.size(); ++b) {
        jacobian[b].resize(static_cast<std::size_t>(rows * sizes[b]));
        pointers.push_back(jacobian[b].data());
    }
    if (!cost.Evaluate(blocks.data(), residuals.data(), pointers.data())) return sigma;
    Eigen::MatrixXd j(rows, cols);
    int at = 0;
    for (std::size_t b = 0; b < sizes.size(); ++b) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < sizes[b]; ++c)
                j(r, at + c) = jacobian[b][static_cast<std::size_t>(r * sizes[b] + c)];
        at += sizes[b];
    }
    // Rows that carry nothing (a residual and derivatives all zero, as for
    // what a one-and-a-half-port file did not measure) are not counted.
    double sum = 0.0;
    int counted = 0;
    std::vector<bool> carries(static_cast<std::size_t>(rows), false);
    for (int r = 0; r < rows; ++r) {
        const double v = residuals[static_cast<std::size_t>(r)];
        if (v == 0.0 && j.row(r).isZero(0.0)) continue;
        carries[static_cast<std::size_t>(r)] = true;
        sum += v * v;
        ++counted;
    }
    if (counted <= cols) return sigma;
    // However alike the residuals, no fewer points than would leave one
    // residual beyond the unknowns.
    const double most = double(counted - cols);
    const double variance =
        sum / double(counted - cols) * correlation_growth(residuals, carries, points, most);
    const Eigen::MatrixXd inverse =
        Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd>(j.transpose() * j).pseudoInverse();
    for (int c = 0; c < cols; ++c)
        sigma[static_cast<std::size_t>(c)] = std::sqrt(std::max(0.0, variance * inverse(c, c)));
    return sigma;
}

}  // namespace brantover::fit
