// The boundary solution: the charge on the rods for 1 V on each rod in turn
// (Nystrom's method on the single-layer potential with the housing's Green's
// function), then everything that follows from that charge.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "crosssection/boundary.hpp"
#include "crosssection/cross_section.hpp"
#include "crosssection/near_field.hpp"
#include "crosssection/quadrature.hpp"
#include "crosssection/wall_charge.hpp"

namespace brantover::crosssection {

namespace {

constexpr double pi = std::numbers::pi;

// Row `target` of the system: the potential at node `target` of the charge
// on piece `p`, added into the columns of the unknowns.
void add_piece(const boundary& b, const housing_green& green, const std::vector<int>& unknown,
               int target, const boundary_piece& p, double tolerance, Eigen::MatrixXd& a,
               std::vector<double>& scratch) {
    const boundary_node& t = b.nodes[std::size_t(target)];
    const Eigen::Index row = unknown[std::size_t(target)];
    const bool own = b.pieces[std::size_t(t.piece)].rod == p.rod;
    if (p.kind == piece_kind::circle && own) {
        // -ln|z - z'| / (2 pi) on a circle of radius r is
        // -(ln(4 sin^2((t - tau) / 2)) + ln r^2) / (4 pi); the rest is smooth.
        const std::vector<double>& kress = kress_log_weights(p.count);
        const int i = target - p.first;
        const double log_r2 = std::log(p.radius * p.radius);
        for (int q = 0; q < p.count; ++q) {
            const boundary_node& s = b.nodes[std::size_t(p.first + q)];
            const double singular =
                -(p.radius * kress[std::size_t((i - q + p.count) % p.count)] + log_r2 * s.weight) /
                (4.0 * pi);
            a(row, unknown[std::size_t(p.first + q)]) +=
                singular + green.regular(t.z, s.z) * s.weight;
        }
        return;
    }
    if (p.kind == piece_kind::side && !side_rule_holds(p, t.z, tolerance)) {
        near_side_weights(green, p, t.z, tolerance, scratch);
        for (int q = 0; q < p.count; ++q)
            a(row, unknown[std::size_t(p.first + q)]) += scratch[std::size_t(q)];
        return;
    }
    for (int q = p.first; q < p.first + p.count; ++q) {
        const boundary_node& s = b.nodes[std::size_t(q)];
        a(row, unknown[std::size_t(q)]) += green.potential(t.z, s.z) * s.weight;
    }
}

}  // namespace

field_solution solve_cross_section(const cross_section& s, const solve_request& request) {
    const boundary b = sample_boundary(s, request.tolerance);
    const housing_green green(s.width, s.height);
    const Eigen::Index rods = Eigen::Index(s.x.size());

    // One unknown per mirror pair: the pair's first node stands for both.
    std::vector<int> unknown(b.nodes.size()), stands_for;
    for (std::size_t q = 0; q < b.nodes.size(); ++q) {
        const std::size_t first = std::min(q, std::size_t(b.nodes[q].mirror));
        if (first == q) {
            unknown[q] = int(stands_for.size());
            stands_for.push_back(int(q));
        } else {
            unknown[q] = unknown[first];
        }
    }
    const Eigen::Index size = Eigen::Index(stands_for.size());

    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(size, size);
    Eigen::MatrixXd volts = Eigen::MatrixXd::Zero(size, rods);
    std::vector<double> scratch;
    for (Eigen::Index row = 0; row < size; ++row) {
        const int target = stands_for[std::size_t(row)];
        for (const boundary_piece& p : b.pieces)
            add_piece(b, green, unknown, target, p, request.tolerance, a, scratch);
        volts(row, b.pieces[std::size_t(b.nodes[std::size_t(target)].piece)].rod) = 1.0;
    }
    const Eigen::MatrixXd sigma = a.partialPivLu().solve(volts);

    // Charge samples with the arc length of both nodes of a pair.
    field_solution f;
    f.unknowns = int(size);
    charge_samples samples;
    samples.sigma = sigma;
    samples.weight.resize(size);
    samples.normal_x.resize(size);
    samples.rod.resize(std::size_t(size));
    samples.z.resize(std::size_t(size));
    samples.mirror_z.resize(std::size_t(size));
    samples.piece.resize(std::size_t(size));
    for (Eigen::Index u = 0; u < size; ++u) {
        const int q = stands_for[std::size_t(u)];
        const boundary_node& node = b.nodes[std::size_t(q)];
        const boundary_node& image = b.nodes[std::size_t(node.mirror)];
        samples.weight(u) = node.weight + (node.mirror != q ? image.weight : 0.0);
        samples.normal_x(u) = node.normal.real();
        samples.rod[std::size_t(u)] = b.pieces[std::size_t(node.piece)].rod;
        samples.z[std::size_t(u)] = node.z;
        samples.mirror_z[std::size_t(u)] = node.mirror != q ? image.z : node.z;
        samples.piece[std::size_t(u)] = node.piece;
    }

    f.capacitance = Eigen::MatrixXd::Zero(rods, rods);
    for (Eigen::Index u = 0; u < size; ++u)
        f.capacitance.row(samples.rod[std::size_t(u)]) += samples.weight(u) * sigma.row(u);
    f.capacitance = 0.5 * (f.capacitance + f.capacitance.transpose()).eval();

    const bool strips = s.shape == rod_shape::bar && s.bar_thickness == 0.0;
    if (request.derivatives && !strips) {
        // Hadamard: moving the metal out by dn changes C(k, l) by the
        // integral of sigma_k sigma_l dn.
        f.d_size.assign(std::size_t(rods), Eigen::MatrixXd::Zero(rods, rods));
        f.d_x.assign(std::size_t(rods), Eigen::MatrixXd::Zero(rods, rods));
        for (Eigen::Index u = 0; u < size; ++u) {
            const auto rod = std::size_t(samples.rod[std::size_t(u)]);
            const Eigen::MatrixXd pair =
                sigma.row(u).transpose() * sigma.row(u) * samples.weight(u);
            // A diameter or a bar's width grows by twice the outward move of
            // the surface it moves (a bar's upright sides only).
            const double grow =
                s.shape == rod_shape::round ? 0.5 : 0.5 * std::fabs(samples.normal_x(u));
            f.d_size[rod] += grow * pair;
            f.d_x[rod] += samples.normal_x(u) * pair;
        }
    }
    if ((request.charge_square || request.derivatives) && !strips) {
        const wall_integrals walls =
            wall_charge_integrals(green, s, samples, request.charge_square);
        if (request.derivatives) f.d_width = -walls.right;
        if (request.charge_square) {
            f.charge_square = walls.all;
            for (Eigen::Index u = 0; u < size; ++u)
                f.charge_square += sigma.row(u).transpose() * sigma.row(u) * samples.weight(u);
            f.wall_charge = walls.charge;
        }
    }
    return f;
}

}  // namespace brantover::crosssection
