// Wall charge by Gauss-Legendre panels no wider than the way from the rods
// to the wall, over which it changes.
#include "crosssection/wall_charge.hpp"

#include <algorithm>
#include <cmath>

#include "crosssection/quadrature.hpp"

namespace brantover::crosssection {

namespace {

struct wall_rule {
    std::vector<double> at, weight;
};

// Splits [0, length] into ceil(length / widest) equal panels, at least one, with ten Gauss points
// each. For length 1 and widest 0.3 that gives 4 panels of 0.25 and 40 points.
wall_rule panels(double length, double widest) {
    const gauss_rule& g = gauss_legendre(10);
    const int count = std::max(1, int(std::ceil(length / widest)));
    const double h = length / count;
    wall_rule r;
    for (int p = 0; p < count; ++p)
        for (std::size_t k = 0; k < g.nodes.size(); ++k) {
            r.at.push_back(h * (p + g.nodes[k]));
            r.weight.push_back(h * g.weights[k]);
        }
    return r;
}

// Charge density along one wall at the rule's points for 1 V on each rod,
// then its integrals.
template <class Kernel>
void integrate_wall(const wall_rule& r, const charge_samples& c, double copies, Kernel kernel,
                    Eigen::MatrixXd& square, Eigen::VectorXd& charge) {
    // Row m, column u of k is the wall's density at point m from pair u's charge times its arc
    // length. A pair's two nodes each take half that length.
    const Eigen::Index points = Eigen::Index(r.at.size()), size = c.sigma.rows();
    Eigen::MatrixXd k(points, size);
    for (Eigen::Index m = 0; m < points; ++m)
        for (Eigen::Index u = 0; u < size; ++u) {
            const point z = c.z[std::size_t(u)], image = c.mirror_z[std::size_t(u)];
            const double at = r.at[std::size_t(m)];
            k(m, u) = z == image ? kernel(at, z) * c.weight(u)
                                 : (kernel(at, z) + kernel(at, image)) * 0.5 * c.weight(u);
        }
    // Multiplying by sigma gives one density column per rod at 1 V.
    const Eigen::MatrixXd density = k * c.sigma;  // points x rods
    const Eigen::Map<const Eigen::VectorXd> w(r.weight.data(), points);
    // `square` is overwritten by each call, but `charge` accumulates, so w.charge sums every wall
    // integrated.
    square = copies * density.transpose() * w.asDiagonal() * density;
    charge += copies * density.transpose() * w;
}

}  // namespace

wall_integrals wall_charge_integrals(const housing_green& green, const cross_section& s,
                                     const charge_samples& samples, bool all_walls) {
    const double b = s.height;
    // The rods' vertical extent. With the rods centred on y = b / 2, to_cover is the gap on each
    // side.
    const double up = s.shape == rod_shape::round ? *std::max_element(s.size.begin(), s.size.end())
                                                  : s.bar_thickness;
    const double to_cover = (b - up) / 2.0;
    // x holds rod centres and size their widths, so this is the gap from x = 0 to the leftmost
    // rod's edge.
    const double to_left = s.x.front() - s.size.front() / 2.0;
    const double to_right = s.width - s.x.back() - s.size.back() / 2.0;

    wall_integrals w;
    const Eigen::Index rods = samples.sigma.cols();
    w.charge = Eigen::VectorXd::Zero(rods);
    Eigen::MatrixXd on_covers = Eigen::MatrixXd::Zero(rods, rods);
    // The two covers carry the same charge, the cross-section being
    // symmetric.
    if (all_walls)
        integrate_wall(
            panels(s.width, std::min(b / 4.0, to_cover)), samples, 2.0,
            [&](double x, point z) { return green.cover_charge(x, z); }, on_covers, w.charge);
    // Panels no wider than b / 4 or the gap to the rods, over which the wall charge changes.
    const wall_rule side_left = panels(b, std::min(b / 4.0, to_left));
    const wall_rule side_right = panels(b, std::min(b / 4.0, to_right));
    w.left = Eigen::MatrixXd::Zero(rods, rods);
    if (all_walls)
        integrate_wall(
            side_left, samples, 1.0,
            [&](double y, point z) { return green.side_charge(y, z, false); }, w.left, w.charge);
    // The right wall is integrated whether or not all_walls is set. Otherwise w.left and on_covers
    // stay zero, and w.all reduces to w.right.
    integrate_wall(
        side_right, samples, 1.0, [&](double y, point z) { return green.side_charge(y, z, true); },
        w.right, w.charge);
    // on_covers already counts both covers through copies = 2.
    w.all = on_covers + w.left + w.right;
    return w;
}

}  // namespace brantover::crosssection
