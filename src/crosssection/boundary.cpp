// Sampling the rods' surfaces: enough nodes that the nearest singularity of
// the kernel or of the charge (a neighbour, a wall's image) leaves the
// quadrature error below the tolerance.
#include "crosssection/boundary.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "crosssection/quadrature.hpp"

namespace brantover::crosssection {

namespace {

constexpr double pi = std::numbers::pi;
const std::complex<double> j(0.0, 1.0);

int even_at_least(double count, int low, int high) {
    const int n = int(std::clamp(std::ceil(count), double(low), double(high)));
    return n + n % 2;
}

// The clearance that limits the sampling of rod i: to its neighbours, and
// twice the way to a wall (the wall's image of the rod is that far).
double clearance(const cross_section& s, std::size_t i, double across, double up) {
    double gap = s.height - up;  // twice the way to a cover
    gap = std::min(gap, 2.0 * (s.x[i] - across / 2.0));
    gap = std::min(gap, 2.0 * (s.width - s.x[i] - across / 2.0));
    if (i > 0) gap = std::min(gap, s.x[i] - s.x[i - 1] - (across + s.size[i - 1]) / 2.0);
    if (i + 1 < s.x.size())
        gap = std::min(gap, s.x[i + 1] - s.x[i] - (across + s.size[i + 1]) / 2.0);
    return gap;
}

void add_circle(boundary& b, const cross_section& s, std::size_t i, double tolerance) {
    const double r = s.size[i] / 2.0;
    // The trapezoidal rule's error falls as (r / R)^N, R the distance from
    // the centre to the nearest singularity.
    const double reach = std::log1p(clearance(s, i, s.size[i], s.size[i]) / r);
    const int n = even_at_least(std::log(1.0 / tolerance) / reach, 16, 2048);
    boundary_piece p;
    p.kind = piece_kind::circle;
    p.rod = int(i);
    p.first = int(b.nodes.size());
    p.count = n;
    p.centre = point(s.x[i], s.height / 2.0);
    p.radius = r;
    const int piece = int(b.pieces.size());
    b.pieces.push_back(p);
    for (int q = 0; q < n; ++q) {
        const double t = 2.0 * pi * (q + 0.5) / n;
        boundary_node node;
        node.normal = std::polar(1.0, t);
        node.z = p.centre + r * node.normal;
        node.weight = 2.0 * pi * r / n;
        node.piece = piece;
        node.mirror = p.first + n - 1 - q;  // angle -t
        node.u = t;
        b.nodes.push_back(node);
    }
}

// `mirror_first`: the first node of the side this one mirrors onto,
// reversed; -1 for a side that mirrors itself.
void add_side(boundary& b, int rod, point from, point to, grading grade, int n, int mirror_first) {
    boundary_piece p;
    p.kind = piece_kind::side;
    p.rod = rod;
    p.first = int(b.nodes.size());
    p.count = n;
    p.from = from;
    p.to = to;
    p.grade = grade;
    const int piece = int(b.pieces.size());
    b.pieces.push_back(p);
    const gauss_rule& rule = gauss_legendre(n);
    const point along = (to - from) / std::abs(to - from);
    // Sides run counter-clockwise: the outside is on the right. A flat strip
    // has two outsides and no normal.
    const point normal = grade == grading::edges ? point(0.0) : -j * along;
    const int onto = mirror_first < 0 ? p.first : mirror_first;
    for (int q = 0; q < n; ++q) {
        boundary_node node;
        node.u = rule.nodes[std::size_t(q)];
        node.z = side_point(p, node.u);
        node.weight = rule.weights[std::size_t(q)] * side_speed(p, node.u);
        node.normal = normal;
        node.piece = piece;
        node.mirror = grade == grading::edges ? p.first + q : onto + n - 1 - q;
        b.nodes.push_back(node);
    }
}

void add_bar(boundary& b, const cross_section& s, std::size_t i, double tolerance) {
    const double w = s.size[i], t = s.bar_thickness;
    const double gap = clearance(s, i, w, t);
    // The charge along a side changes over about the clearance; the middle
    // of a corner-graded side is sampled three times as sparsely as evenly.
    // The grading itself has poles at u = 1/2 -+ j / (2 sqrt 3), whose
    // Bernstein ellipse (rho = sqrt 3) bounds any side's rule.
    const double floor = std::log(100.0 / tolerance) / (2.0 * std::log(std::sqrt(3.0))) + 1.0;
    const auto nodes_for = [&](double length) {
        return even_at_least(std::max(floor, 0.9 * std::log(1.0 / tolerance) + 8.0 * length / gap),
                             12, 256);
    };
    const double xl = s.x[i] - w / 2.0, xr = s.x[i] + w / 2.0;
    const double yb = (s.height - t) / 2.0, yt = (s.height + t) / 2.0;
    const int rod = int(i);
    if (t == 0.0) {
        add_side(b, rod, point(xl, yb), point(xr, yb), grading::edges, nodes_for(w), -1);
        return;
    }
    const int across = nodes_for(w), up = nodes_for(t);
    // Bottom and top mirror each other; each upright side mirrors itself.
    const int bottom = int(b.nodes.size()), top = bottom + across + up;
    add_side(b, rod, point(xl, yb), point(xr, yb), grading::corners, across, top);
    add_side(b, rod, point(xr, yb), point(xr, yt), grading::corners, up, -1);
    add_side(b, rod, point(xr, yt), point(xl, yt), grading::corners, across, bottom);
    add_side(b, rod, point(xl, yt), point(xl, yb), grading::corners, up, -1);
}

}  // namespace

point side_point(const boundary_piece& p, double u) {
    double f = 0.0;
    if (p.grade == grading::corners) {
        const double a = u * u * u, c = (1.0 - u) * (1.0 - u) * (1.0 - u);
        f = a / (a + c);
    } else {
        f = 0.5 * (1.0 - std::cos(pi * u));
    }
    return p.from + (p.to - p.from) * f;
}

double side_speed(const boundary_piece& p, double u) {
    const double length = std::abs(p.to - p.from);
    if (p.grade == grading::corners) {
        const double v = 1.0 - u;
        const double d = u * u * u + v * v * v;
        return length * 3.0 * u * u * v * v / (d * d);
    }
    return length * 0.5 * pi * std::sin(pi * u);
}

std::complex<double> side_parameter(const boundary_piece& p, point z) {
    const std::complex<double> c = (z - p.from) / (p.to - p.from);
    if (p.grade == grading::edges) return std::acos(1.0 - 2.0 * c) / pi;
    // u^3 / (u^3 + (1-u)^3) = c: u / (1 - u) is a cube root of c / (1 - c);
    // the root nearest the side.
    const std::complex<double> ratio = c / (1.0 - c);
    std::complex<double> best = 0.5;
    double nearest = HUGE_VAL;
    for (int k = 0; k < 3; ++k) {
        const std::complex<double> root =
            std::pow(ratio, 1.0 / 3.0) * std::polar(1.0, 2.0 * pi * k / 3.0);
        const std::complex<double> u = root / (1.0 + root);
        const double off = std::abs(u - std::clamp(u.real(), 0.0, 1.0));
        if (off < nearest) nearest = off, best = u;
    }
    return best;
}

boundary sample_boundary(const cross_section& s, double tolerance) {
    boundary b;
    for (std::size_t i = 0; i < s.x.size(); ++i) {
        if (s.shape == rod_shape::round)
            add_circle(b, s, i, tolerance);
        else
            add_bar(b, s, i, tolerance);
    }
    return b;
}

}  // namespace brantover::crosssection
