// Newton's method on the rods' dimensions.
#include "realize/geometry_fit.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brantover::realize {

namespace {

constexpr double pi = std::numbers::pi;

double height(const resolved_options& o) { return o.housing_height * 1e-3; }
double thickness(const resolved_options& o) { return o.bar_thickness * 1e-3; }
bool bars(const resolved_options& o) { return o.rods == crosssection::rod_shape::bar; }

// Centre of an end rod from its side wall: the same clearance as to the
// covers.
double end_distance(const resolved_options& o, double size) {
    const double b = height(o);
    return bars(o) ? size / 2.0 + (b - thickness(o)) / 2.0 : b / 2.0;
}

double gap(const rod_row& row, std::size_t k) {
    return row.spacing[k] - (row.size[k] + row.size[k + 1]) / 2.0;
}

// Closed-form starting values: a round rod alone between the covers has
// C / eps0 = 2 pi / ln(4 b / (pi d)); a bar about 4 w / (b - t) plus its
// edges' fringing; two lines far apart couple as C_m = C^2 G, G the covers'
// potential between them, (1/pi) artanh(exp(-pi s / b)).
void estimate(const resolved_options& o, double self, const std::vector<double>& mutual,
              rod_row& row) {
    const double b = height(o);
    const std::size_t n = mutual.size() + 1;
    const double size =
        bars(o) ? std::max(0.05 * b, (self - 1.84) * (b - thickness(o)) / 4.0)
                : std::clamp(4.0 * b / pi * std::exp(-2.0 * pi / self), 0.05 * b, 0.8 * b);
    row.size.assign(n, size);
    row.spacing.clear();
    for (const double m : mutual) {
        const double e = std::tanh(pi * std::max(m, 1e-12) / (self * self));
        row.spacing.push_back(std::max(size + 0.05 * b, -b / pi * std::log(e)));
    }
}

}  // namespace

crosssection::cross_section layout(const resolved_options& o, const rod_row& row) {
    crosssection::cross_section s;
    s.height = height(o);
    s.shape = o.rods;
    s.bar_thickness = bars(o) ? thickness(o) : 0.0;
    s.size = row.size;
    double x = end_distance(o, row.size.front());
    for (std::size_t i = 0; i < row.size.size(); ++i) {
        if (i > 0) x += row.spacing[i - 1];
        s.x.push_back(x);
    }
    s.width = x + end_distance(o, row.size.back());
    return s;
}

rod_row predicted_row(const resolved_options& o, const rod_row& row,
                      const Eigen::MatrixXd& row_sensitivity, const std::vector<double>& fitted,
                      const std::vector<double>& mutual) {
    const std::size_t n = row.size.size();
    if (row_sensitivity.cols() + 1 != Eigen::Index(n) || fitted.size() + 1 != n ||
        mutual.size() + 1 != n)
        return row;
    rod_row next = row;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double change = fitted[k] * std::log(mutual[k] / fitted[k]);
        const Eigen::VectorXd along = row_sensitivity.col(Eigen::Index(k)) * change;
        for (std::size_t i = 0; i < n; ++i) next.size[i] += along(Eigen::Index(i));
        for (std::size_t j = 0; j + 1 < n; ++j) next.spacing[j] += along(Eigen::Index(n + j));
    }
    // A prediction that leaves the rods no room is no better start.
    for (std::size_t k = 0; k + 1 < n; ++k)
        if (!(gap(next, k) > gap(row, k) / 3.0)) return row;
    for (std::size_t i = 0; i < n; ++i)
        if (!(next.size[i] > row.size[i] / 1.5 && next.size[i] < row.size[i] * 1.5)) return row;
    std::string error;
    return crosssection::check_cross_section(layout(o, next), error) ? next : row;
}

fit_result fit_row(const resolved_options& o, double self, const std::vector<double>& mutual,
                   rod_row& row, double tolerance) {
    const std::size_t n = mutual.size() + 1;
    const Eigen::Index un = Eigen::Index(2 * n - 1);
    const double b = height(o);
    if (row.size.size() != n || row.spacing.size() + 1 != n) estimate(o, self, mutual, row);
    crosssection::solve_request request;
    request.tolerance = tolerance;
    request.derivatives = true;
    fit_result result;
    double best = HUGE_VAL;
    int stalled = 0;
    for (int iteration = 0; iteration < 40; ++iteration) {
        result.solution = crosssection::solve_cross_section(layout(o, row), request);
        ++result.solutions;
        const crosssection::field_solution& f = result.solution;
        Eigen::VectorXd r(un);
        for (std::size_t i = 0; i < n; ++i) r(Eigen::Index(i)) = f.capacitance(i, i) - self;
        for (std::size_t k = 0; k + 1 < n; ++k)
            r(Eigen::Index(n + k)) = -f.capacitance(k, k + 1) - mutual[k];
        // How the residual moves with each unknown.
        Eigen::MatrixXd shift_all = f.d_width;
        for (std::size_t i = 0; i < n; ++i) shift_all += f.d_x[i];
        std::vector<Eigen::MatrixXd> d(static_cast<std::size_t>(un));
        for (std::size_t i = 0; i < n; ++i) {
            d[i] = f.d_size[i];
            if (bars(o) && i == 0) d[i] += 0.5 * shift_all;  // every centre moves
            if (bars(o) && i + 1 == n) d[i] += 0.5 * f.d_width;
        }
        for (std::size_t k = 0; k + 1 < n; ++k) {
            Eigen::MatrixXd moved = f.d_width;
            for (std::size_t i = k + 1; i < n; ++i) moved += f.d_x[i];
            d[n + k] = moved;
        }
        Eigen::MatrixXd jac(un, un);
        for (Eigen::Index c = 0; c < un; ++c) {
            for (std::size_t i = 0; i < n; ++i) jac(Eigen::Index(i), c) = d[std::size_t(c)](i, i);
            for (std::size_t k = 0; k + 1 < n; ++k)
                jac(Eigen::Index(n + k), c) = -d[std::size_t(c)](k, k + 1);
        }
        const double worst = r.cwiseAbs().maxCoeff();
        // Fitted when every entry is within a part in a million of the
        // rods' own capacitance (or the quadrature's tolerance, if finer).
        if (worst < std::max(std::min(tolerance, 1e-6), 1e-9) * self) {
            // How the whole matrix follows the coupling targets once the
            // rods are refitted to them: dC/dm_k = sum_c dC/dg_c (J^-1)_(c, n+k).
            const Eigen::MatrixXd inverse = jac.fullPivLu().inverse();
            for (std::size_t k = 0; k + 1 < n; ++k) {
                Eigen::MatrixXd follow = Eigen::MatrixXd::Zero(Eigen::Index(n), Eigen::Index(n));
                for (Eigen::Index c = 0; c < un; ++c)
                    follow += inverse(c, Eigen::Index(n + k)) * d[std::size_t(c)];
                result.sensitivity.push_back(follow);
            }
            result.row_sensitivity = inverse.rightCols(Eigen::Index(n - 1));
            return result;
        }
        if (worst < 0.9 * best) {
            best = worst;
            stalled = 0;
        } else if (++stalled > 6) {
            break;
        }

        // The step in the couplings' logarithms: a coupling falls about
        // exponentially with the gap, so its logarithm is nearly linear in
        // the dimensions and a large change of target is met in a step or two.
        Eigen::MatrixXd log_jac = jac;
        Eigen::VectorXd log_r = r;
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const double c = -f.capacitance(k, k + 1);
            if (!(c > 0.0)) continue;
            log_jac.row(Eigen::Index(n + k)) /= c;
            log_r(Eigen::Index(n + k)) = std::log(c / mutual[k]);
        }
        const Eigen::VectorXd step = log_jac.fullPivLu().solve(-log_r);

        // Damped so that sizes change by at most a third, gaps shrink by at
        // most two thirds and round rods stay clear of the covers.
        double scale = 1.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double ds = step(Eigen::Index(i));
            if (std::fabs(ds) > row.size[i] / 3.0)
                scale = std::min(scale, row.size[i] / 3.0 / std::fabs(ds));
            if (!bars(o) && row.size[i] + ds > 0.97 * b)
                scale = std::min(scale, 0.5 * (0.97 * b - row.size[i]) / ds);
        }
        rod_row next = row;
        for (int attempt = 0; attempt < 30; ++attempt) {
            next = row;
            for (std::size_t i = 0; i < n; ++i) next.size[i] += scale * step(Eigen::Index(i));
            for (std::size_t k = 0; k + 1 < n; ++k)
                next.spacing[k] += scale * step(Eigen::Index(n + k));
            bool ok = true;
            for (std::size_t k = 0; k + 1 < n; ++k) ok = ok && gap(next, k) > gap(row, k) / 3.0;
            if (ok) break;
            scale /= 2.0;
        }
        row = next;

        // What does not fit, once the step has run into it.
        for (std::size_t i = 0; i < n; ++i) {
            if (!bars(o) && row.size[i] > 0.95 * b) {
                result.failure = fit_failure::rod_too_large;
                result.rod = int(i);
                return result;
            }
            if (bars(o) && row.size[i] < 0.01 * b) {
                result.failure = fit_failure::bar_too_narrow;
                result.rod = int(i);
                return result;
            }
        }
        for (std::size_t k = 0; k + 1 < n; ++k)
            if (gap(row, k) < 0.002 * b) {
                result.failure = fit_failure::rods_touch;
                result.rod = int(k);
                return result;
            }
    }
    // Stalled: where the last solution stands, the entry furthest from its
    // target.
    result.failure = fit_failure::stalled;
    const crosssection::field_solution& f = result.solution;
    result.off = -1.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double miss = std::fabs(f.capacitance(i, i) - self) / self;
        if (!(miss <= result.off)) result.off = miss, result.rod = int(i);
    }
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double miss = std::fabs(-f.capacitance(k, k + 1) - mutual[k]) / mutual[k];
        if (!(miss <= result.off))
            result.off = miss, result.rod = int(k), result.coupling_off = true;
    }
    return result;
}

}  // namespace brantover::realize
