// Nodal analysis of the coupled-line sections.
//
// A section of n coupled lines of length s is the 2n-port
//   [I_a]   [ Y1  -Y2 ] [V_a]       Y1 = Yc coth(Gamma s) / ...,
//   [I_b] = [-Y2   Y1 ] [V_b]
// In air without loss every mode travels at c: Y1 = -j cot(beta s) c C,
// Y2 = -j csc(beta s) c C. With the resistance R per unit length the modes
// are those of R C (X^T C X = I, R C X = X diag(lambda)), each with
// gamma^2 = j w Rs lambda - (w / c)^2, and
//   Y1 = j w C X diag(coth(gamma s) / gamma) X^T C,
//   Y2 = j w C X diag(csch(gamma s) / gamma) X^T C.
#include "realize/tem_model.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

#include <Eigen/Eigenvalues>

#include "realize/physics.hpp"

namespace brantover::realize {

namespace {

using cplx = std::complex<double>;
const cplx j(0.0, 1.0);

bool finite(const Eigen::MatrixXd& m) { return m.allFinite(); }

bool square(const Eigen::MatrixXd& m, Eigen::Index n) { return m.rows() == n && m.cols() == n; }

// A matrix the structure may leave out: empty, or n by n and finite.
bool optional_matrix(const Eigen::MatrixXd& m, Eigen::Index n) {
    return m.size() == 0 || (square(m, n) && finite(m));
}

}  // namespace

line_modes modes_of(const Eigen::MatrixXd& c, const Eigen::MatrixXd& r) {
    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> modes(c * r * c, c);
    return {modes.eigenvectors(), modes.eigenvalues()};
}

bool check_structure(const tem_structure& t, std::string& error) {
    const Eigen::Index n = t.capacitance.rows();
    const auto refuse = [&](const std::string& why) {
        error = "the TEM model's structure: " + why;
        return false;
    };
    if (n < 1 || !square(t.capacitance, n))
        return refuse("its capacitance matrix is not square with at least one rod");
    if (!finite(t.capacitance) || !(t.capacitance.diagonal().minCoeff() > 0.0))
        return refuse("its capacitance matrix is not finite with a positive diagonal");
    if (!(std::isfinite(t.length) && t.length > 0.0)) return refuse("its length is not positive");
    if (!(std::isfinite(t.offset) && t.offset >= 0.0))
        return refuse("its rods' offset is not 0 or more");
    const auto rods = std::size_t(n);
    if (t.short_end.size() != rods || t.loading.size() != rods)
        return refuse("its shorted ends and loading capacitances are not one a rod");
    for (std::size_t i = 0; i < rods; ++i) {
        if (t.short_end[i] != 0 && t.short_end[i] != 1)
            return refuse("rod " + std::to_string(i + 1) + " is not shorted at 0 or 1");
        if (!std::isfinite(t.loading[i]))
            return refuse("rod " + std::to_string(i + 1) + "'s loading is not finite");
    }
    if (t.offset > 0.0 && !(square(t.alone[0], n) && square(t.alone[1], n) && finite(t.alone[0]) &&
                            finite(t.alone[1])))
        return refuse("its rods alone near each wall are not n by n and finite");
    if (!optional_matrix(t.end_capacitance, n) || !optional_matrix(t.gap_inductance, n))
        return refuse("its ends' capacitance or gaps' inductance is not n by n and finite");
    if (!(std::isfinite(t.conductivity) && t.conductivity >= 0.0))
        return refuse("its conductivity is not 0 or more");
    if (t.conductivity > 0.0 && !(square(t.resistance, n) && square(t.end_wall, n) &&
                                  finite(t.resistance) && finite(t.end_wall)))
        return refuse("its loss matrices are not n by n and finite");
    // A port stands on its rod's line, a little off the shorted end (where
    // it would be shorted itself): the planes closer than a part in 1e9 of
    // the housing are one.
    const double housing = t.length + t.offset, apart = 1e-6 * housing;
    for (std::size_t k = 0; k < 2; ++k) {
        const tem_port& p = t.ports[k];
        const std::string port = k == 0 ? "port 1" : "port 2";
        if (p.rod < 0 || p.rod >= n) return refuse(port + " is not on one of its rods");
        const bool at_zero = t.short_end[std::size_t(p.rod)] == 0;
        const double from_short = at_zero ? p.z : housing - p.z;
        if (!(std::isfinite(p.z) && from_short > apart && from_short <= t.length + apart))
            return refuse(port + " is not on its rod's line off the shorted end");
        const tap_wire& w = t.wires[k];
        if (!(std::isfinite(w.length) && w.length >= 0.0 && std::isfinite(w.impedance) &&
              std::isfinite(w.junction) && (w.length == 0.0 || w.impedance > 0.0)))
            return refuse(port + "'s tap wire is not of a finite length and impedance");
    }
    return true;
}

tem_model::tem_model(const tem_structure& t, bool lossy) : lossy_(false) {
    if (!check_structure(t, error_)) return;
    t_ = t;
    lossy_ = lossy && t.conductivity > 0.0;
    rods_ = int(t.capacitance.rows());
    const bool offset = t.offset > 0.0;
    housing_ = t.length + t.offset;
    planes_ = {0.0, housing_};
    if (offset) planes_.insert(planes_.end(), {t.offset, t.length});
    for (const tem_port& p : t.ports) planes_.push_back(p.z);
    std::sort(planes_.begin(), planes_.end());
    // Taps a hair apart share a plane: so short a section would swamp the
    // others' admittances in rounding.
    const double apart = 1e-9 * housing_;
    planes_.erase(std::unique(planes_.begin(), planes_.end(),
                              [&](double a, double b) { return b - a < apart; }),
                  planes_.end());
    if (planes_.back() != housing_) planes_.back() = housing_;
    const auto plane_of = [&](double z) {
        int nearest = 0;
        for (int p = 1; p < int(planes_.size()); ++p)
            if (std::fabs(planes_[std::size_t(p)] - z) <
                std::fabs(planes_[std::size_t(nearest)] - z))
                nearest = p;
        return nearest;
    };
    const int last = int(planes_.size()) - 1;
    // Each rod from its shorted wall to its open end.
    const auto spans = [&](int i, double z) {
        const bool near_wall = t.short_end[std::size_t(i)] == 0;
        return near_wall ? z <= t.length + apart : z >= t.offset - apart;
    };
    for (int p = 0; p < last; ++p) {
        const double middle = 0.5 * (planes_[std::size_t(p)] + planes_[std::size_t(p + 1)]);
        present_.push_back(!offset ? 0 : middle < t.offset ? 1 : middle > t.length ? 2 : 0);
    }
    node_.assign(std::size_t(rods_) * planes_.size(), -1);
    open_node_.assign(std::size_t(rods_), -1);
    for (int p = 0; p <= last; ++p)
        for (int i = 0; i < rods_; ++i) {
            const int shorted_plane = t.short_end[std::size_t(i)] == 0 ? 0 : last;
            if (p == shorted_plane && !lossy_) continue;  // 0 V: not a node
            if (!spans(i, planes_[std::size_t(p)])) continue;
            node_[std::size_t(i + rods_ * p)] = nodes_++;
        }
    for (int p = 0; p < last; ++p) {
        section_nodes at;
        for (int i = 0; i < rods_; ++i)
            if (present_[std::size_t(p)] == 0 ||
                t.short_end[std::size_t(i)] == present_[std::size_t(p)] - 1) {
                at.rods.push_back(i);
                at.near.push_back(node_[std::size_t(i + rods_ * p)]);
                at.far.push_back(node_[std::size_t(i + rods_ * (p + 1))]);
            }
        sections_.push_back(at);
    }
    for (int i = 0; i < rods_; ++i) {
        const double open_end = t.short_end[std::size_t(i)] == 0 ? t.length : t.offset;
        open_plane_.push_back(plane_of(open_end));
        open_node_[std::size_t(i)] = node_[std::size_t(i + rods_ * open_plane_.back())];
        shorted_[std::size_t(t.short_end[std::size_t(i)])].push_back(i);
    }
    for (std::size_t k = 0; k < 2; ++k) {
        tap_plane_[k] = plane_of(t.ports[k].z);
        port_node_[k] = node_[std::size_t(t.ports[k].rod + rods_ * tap_plane_[k])];
    }
    tap_node_ = port_node_;
    // The wall end of each tap wire is a node of its own.
    for (std::size_t k = 0; k < 2; ++k)
        if (t.wires[k].length > 0.0) port_node_[k] = nodes_++;

    find_branches();
    if (!lossy_) find_mirror();
    if (lossy_) {
        // The modes of each kind of section among the rods present in it.
        // Where rods stand alone their resistance is taken from the whole
        // row's: over so short a length near the walls the difference is a
        // small part of the loss.
        for (int kind = 0; kind < (offset ? 3 : 1); ++kind) {
            std::vector<int> in;
            for (int i = 0; i < rods_; ++i)
                if (kind == 0 || t.short_end[std::size_t(i)] == kind - 1) in.push_back(i);
            const auto m = Eigen::Index(in.size());
            mode_charge_[std::size_t(kind)] = Eigen::MatrixXd::Zero(rods_, m);
            mode_loss_[std::size_t(kind)] = Eigen::VectorXd::Zero(m);
            if (m == 0) continue;  // a wall no rod is shorted to
            Eigen::MatrixXd c(m, m), r(m, m);
            const Eigen::MatrixXd& all = section_capacitance(kind);
            for (Eigen::Index a = 0; a < m; ++a)
                for (Eigen::Index b = 0; b < m; ++b) {
                    c(a, b) = all(in[std::size_t(a)], in[std::size_t(b)]);
                    r(a, b) = t.resistance(in[std::size_t(a)], in[std::size_t(b)]);
                }
            const line_modes modes = modes_of(c, r);
            const Eigen::MatrixXd cx = c * modes.x;
            Eigen::MatrixXd charge = Eigen::MatrixXd::Zero(rods_, m);
            for (Eigen::Index a = 0; a < m; ++a) charge.row(in[std::size_t(a)]) = cx.row(a);
            mode_charge_[std::size_t(kind)] = charge;
            mode_loss_[std::size_t(kind)] = modes.loss;
        }
        for (std::size_t wall = 0; wall < 2; ++wall) {
            const std::vector<int>& on = shorted_[wall];
            Eigen::MatrixXd e(on.size(), on.size());
            for (std::size_t a2 = 0; a2 < on.size(); ++a2)
                for (std::size_t b2 = 0; b2 < on.size(); ++b2)
                    e(Eigen::Index(a2), Eigen::Index(b2)) = t.end_wall(on[a2], on[b2]);
            if (!on.empty()) wall_conductance_[wall] = e.inverse();
        }
    }
}

// The loading capacitances: those behind the gaps' inductance as the modes
// of their branches, M = C^1/2 L C^1/2 = Q diag(lambda) Q^T and P = C^1/2 Q,
// the others (no gaps counted, or a negative capacitance the corrections
// ask for: no capacitor in the gap but what the rods' length is to give) a
// plain susceptance at the open end.
void tem_model::find_branches() {
    const bool gaps = t_.gap_inductance.size() > 0;
    for (int i = 0; i < rods_; ++i) {
        const double c = t_.loading[std::size_t(i)];
        if (!gaps || c < 0.0) {
            plain_loading_.push_back(i);
        } else if (c > 0.0) {
            loaded_.push_back(i);
        }
    }
    const Eigen::Index m = Eigen::Index(loaded_.size());
    if (m == 0) return;
    Eigen::VectorXd root(m);
    Eigen::MatrixXd l(m, m);
    for (Eigen::Index r = 0; r < m; ++r) {
        root(r) = std::sqrt(t_.loading[std::size_t(loaded_[std::size_t(r)])]);
        for (Eigen::Index c = 0; c < m; ++c)
            l(r, c) = t_.gap_inductance(loaded_[std::size_t(r)], loaded_[std::size_t(c)]);
    }
    const Eigen::MatrixXd scaled_l = root.asDiagonal() * l * root.asDiagonal();
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> modes(scaled_l);
    branch_lambda_ = modes.eigenvalues();
    branch_modes_ = root.asDiagonal() * modes.eigenvectors();
}

const Eigen::MatrixXd& tem_model::section_capacitance(int present) const {
    return present == 0 ? t_.capacitance : t_.alone[std::size_t(present - 1)];
}

// Stamps a section's 2n-port matrices y1 (own end) and -y2 (far end)
// through add(row, column, value), among the rods present in it (their
// nodes at the section's ends, -1 where shorted without loss: no node).
template <class Y1, class Y2, class Add>
void stamp_section(const section_nodes& at, const Y1& y1, const Y2& y2, Add add) {
    for (std::size_t k = 0; k < at.rods.size(); ++k) {
        const int na = at.near[k], nb = at.far[k];
        for (std::size_t m = 0; m < at.rods.size(); ++m) {
            const int ma = at.near[m], mb = at.far[m];
            const auto own = y1(at.rods[k], at.rods[m]);
            const auto across = y2(at.rods[k], at.rods[m]);
            if (na >= 0 && ma >= 0) add(na, ma, own);
            if (nb >= 0 && mb >= 0) add(nb, mb, own);
            if (na >= 0 && mb >= 0) add(na, mb, -across);
            if (nb >= 0 && ma >= 0) add(nb, ma, -across);
        }
    }
}

// Every section in turn, section(length, index) giving its y1 and y2.
template <class Add, class Section>
void stamp_sections(const std::vector<double>& planes, const std::vector<section_nodes>& sections,
                    Add add, Section section) {
    for (std::size_t p = 0; p + 1 < planes.size(); ++p) {
        const auto [y1, y2] = section(planes[p + 1] - planes[p], p);
        stamp_section(sections[p], y1, y2, add);
    }
}

namespace {

// A lossless section's y1 and y2: the capacitance matrix times a number each.
struct scaled {
    const Eigen::MatrixXd& c;
    double k;
    double operator()(int a, int b) const { return k * c(a, b); }
};

// Those numbers for a section s m long at the phase constant beta: y1 =
// -c cot(beta s) C, y2 = -c csc(beta s) C. A section exactly a multiple
// of half a wavelength long has no finite admittance matrix; a part in
// 1e12 of detuning has.
std::array<double, 2> line_terms(double beta, double s) {
    double phase = beta * s;
    if (std::fabs(std::sin(phase)) < 1e-12) phase *= 1.0 + 1e-12;
    return {-light_speed / std::tan(phase), -light_speed / std::sin(phase)};
}

}  // namespace

template <class Add>
void tem_model::stamp_lossless(double f_hz, Add add) const {
    const double beta = 2.0 * std::numbers::pi * f_hz / light_speed;
    stamp_sections(planes_, sections_, add, [&](double s, std::size_t p) {
        const auto [own, across] = line_terms(beta, s);
        const Eigen::MatrixXd& c = section_capacitance(present_[p]);
        return std::make_pair(scaled{c, own}, scaled{c, across});
    });
    stamp_ends(add, f_hz);
}

Eigen::MatrixXd tem_model::susceptance(double f_hz) const {
    Eigen::MatrixXd b = Eigen::MatrixXd::Zero(nodes_, nodes_);
    stamp_lossless(f_hz, [&](int r, int c, double v) { b(r, c) += v; });
    return b;
}

template <class Add>
void tem_model::stamp_ends(Add add, double f_hz) const {
    const double w = 2.0 * std::numbers::pi * f_hz;
    // Loading capacitances alone (plain_loading_), or each behind its gap's
    // inductance: the branches from the open ends through the gaps'
    // coupled inductances L and the capacitances C to the wall have the
    // reactance matrix X = w L - (w C)^-1 and add -X^-1 = -w P diag(1 /
    // (w^2 lambda - 1)) P^T (branch_modes_). Where a branch is in series
    // resonance X has no inverse; a part in 1e12 of detuning has.
    for (const int i : plain_loading_)
        add(open_node_[std::size_t(i)], open_node_[std::size_t(i)], w * t_.loading[std::size_t(i)]);
    const Eigen::Index m = branch_lambda_.size();
    if (m > 0) {
        Eigen::VectorXd g(m);
        for (Eigen::Index k = 0; k < m; ++k) {
            double detuned = w * w * branch_lambda_(k) - 1.0;
            if (detuned == 0.0) detuned = 2e-12;
            g(k) = w / detuned;
        }
        const Eigen::MatrixXd branches = branch_modes_ * g.asDiagonal() * branch_modes_.transpose();
        for (Eigen::Index r = 0; r < m; ++r)
            for (Eigen::Index c = 0; c < m; ++c)
                add(open_node_[std::size_t(loaded_[std::size_t(r)])],
                    open_node_[std::size_t(loaded_[std::size_t(c)])], -branches(r, c));
    }
    if (t_.end_capacitance.size() > 0)
        for (int i = 0; i < rods_; ++i)
            for (int k = 0; k < rods_; ++k)
                add(open_node_[std::size_t(i)], open_node_[std::size_t(k)],
                    w * t_.end_capacitance(i, k));
    // Each tap wire: a lossless line from the port to the tap with the
    // junction's reactance x in series at the rod. The line's impedance
    // matrix is j Z [[-cot, -csc], [-csc, -cot]] (phase beta l), x adds to
    // its rod end, and the susceptances are minus the inverse.
    const double beta = w / light_speed;
    for (std::size_t k = 0; k < 2; ++k) {
        const tap_wire& wire = t_.wires[k];
        if (!(wire.length > 0.0)) continue;
        double phase = beta * wire.length;
        if (std::fabs(std::sin(phase)) < 1e-12) phase *= 1.0 + 1e-12;
        const double z = wire.impedance, x = w * wire.junction;
        const double r11 = -z / std::tan(phase), r12 = -z / std::sin(phase), r22 = r11 + x;
        double det = r11 * r22 - r12 * r12;
        if (std::fabs(det) < 1e-12 * z * z) det = std::copysign(1e-12 * z * z, det);
        const int p = port_node_[k], q = tap_node_[k];
        add(p, p, -r22 / det);
        if (q < 0) continue;  // tapped at the short: the wire ends on the wall
        add(q, q, -r11 / det);
        add(p, q, r12 / det);
        add(q, p, r12 / det);
    }
}

Eigen::MatrixXcd tem_model::nodal(double f_hz) const {
    if (!lossy_) return j * susceptance(f_hz).cast<cplx>();
    const double w = 2.0 * std::numbers::pi * f_hz;
    const double beta = w / light_speed;
    Eigen::MatrixXcd y = Eigen::MatrixXcd::Zero(nodes_, nodes_);
    const double rs = surface_resistance(f_hz, t_.conductivity);

    const auto add = [&](int r, int c, cplx v) { y(r, c) += v; };
    stamp_sections(planes_, sections_, add, [&](double s, std::size_t p) {
        const auto kind = std::size_t(present_[p]);
        const Eigen::MatrixXcd cx = mode_charge_[kind].cast<cplx>();
        const Eigen::Index modes = cx.cols();
        Eigen::VectorXcd d1(modes), d2(modes);
        for (Eigen::Index m = 0; m < modes; ++m) {
            const cplx gamma = std::sqrt(j * w * rs * mode_loss_[kind](m) - beta * beta);
            const cplx e = std::exp(-gamma * s);  // |e| <= 1
            const cplx e2 = e * e;
            d1(m) = (1.0 + e2) / (1.0 - e2) / gamma;  // coth
            d2(m) = 2.0 * e / (1.0 - e2) / gamma;     // csch
        }
        return std::pair<Eigen::MatrixXcd, Eigen::MatrixXcd>(
            j * w * cx * d1.asDiagonal() * cx.transpose(),
            j * w * cx * d2.asDiagonal() * cx.transpose());
    });
    stamp_ends([&](int r, int c, double v) { y(r, c) += j * v; }, f_hz);
    {
        const int last = int(planes_.size()) - 1;
        for (std::size_t wall = 0; wall < 2; ++wall) {
            const std::vector<int>& on = shorted_[wall];
            const int plane = wall == 0 ? 0 : last;
            for (std::size_t a = 0; a < on.size(); ++a)
                for (std::size_t b = 0; b < on.size(); ++b)
                    y(node_[std::size_t(on[a] + rods_ * plane)],
                      node_[std::size_t(on[b] + rods_ * plane)]) +=
                        wall_conductance_[wall](Eigen::Index(a), Eigen::Index(b)) / rs;
        }
    }
    return y;
}

// Adds B's entry (a, b) to each half at the nodes' places, times the product
// of their weights.
auto tem_model::to_halves(std::array<Eigen::MatrixXd, 2>& h) const {
    return [this, &h](int r, int c, double v) {
        const half_place &x = half_of_[std::size_t(r)], &y = half_of_[std::size_t(c)];
        h[0](x.even, y.even) += x.even_weight * y.even_weight * v;
        if (x.odd >= 0 && y.odd >= 0) h[1](x.odd, y.odd) += x.odd_weight * y.odd_weight * v;
    };
}

// The mirror: rod i onto rod n-1-i, and z onto L - z where the two rods
// are shorted to opposite walls (interdigital with an even n). The structure
// is symmetric when the mirror maps every node, the capacitance matrix, the
// loading and port 1 onto port 2.
void tem_model::find_mirror() {
    const int n = rods_, last = int(planes_.size()) - 1;
    if (n < 2) return;
    const bool flip = t_.short_end.front() != t_.short_end.back();
    const auto close = [&](double a, double b, double scale) {
        return std::fabs(a - b) <= 1e-9 * scale;
    };
    for (int p = 0; p <= last; ++p)
        if (flip &&
            !close(planes_[std::size_t(p)], housing_ - planes_[std::size_t(last - p)], housing_))
            return;
    const double scale = t_.capacitance.cwiseAbs().maxCoeff();
    const auto mirrors = [&](const Eigen::MatrixXd& m) {
        if (m.size() == 0) return true;
        const double size = m.cwiseAbs().maxCoeff();
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (!close(m(i, j), m(n - 1 - i, n - 1 - j), size)) return false;
        return true;
    };
    for (int i = 0; i < n; ++i) {
        if (!close(t_.loading[std::size_t(i)], t_.loading[std::size_t(n - 1 - i)],
                   std::fabs(t_.loading[std::size_t(i)]) + 1e-30))
            return;
        if ((t_.short_end[std::size_t(i)] != t_.short_end[std::size_t(n - 1 - i)]) != flip) return;
        for (int j = 0; j < n; ++j)
            if (!close(t_.capacitance(i, j), t_.capacitance(n - 1 - i, n - 1 - j), scale)) return;
    }
    if (!mirrors(t_.end_capacitance) || !mirrors(t_.gap_inductance)) return;
    // The rods alone at each wall mirror those at the other when z flips.
    if (t_.offset > 0.0)
        for (std::size_t wall = 0; wall < 2; ++wall) {
            const Eigen::MatrixXd &a = t_.alone[wall], &b = t_.alone[flip ? 1 - wall : wall];
            const double size = std::max(a.cwiseAbs().maxCoeff(), 1e-300);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    if (!close(a(i, j), b(n - 1 - i, n - 1 - j), size)) return;
        }
    const tap_wire &w0 = t_.wires[0], &w1 = t_.wires[1];
    if (!close(w0.length, w1.length, w0.length + w1.length + 1e-30) ||
        !close(w0.impedance, w1.impedance, w0.impedance + w1.impedance + 1e-30) ||
        !close(w0.junction, w1.junction, std::fabs(w0.junction) + std::fabs(w1.junction) + 1e-30))
        return;
    const auto image = [&](int node_rod, int plane) {
        return node_[std::size_t((n - 1 - node_rod) + n * (flip ? last - plane : plane))];
    };
    std::vector<int> mirror(std::size_t(nodes_), -1);
    for (int p = 0; p <= last; ++p)
        for (int i = 0; i < n; ++i) {
            const int a = node_[std::size_t(i + n * p)];
            if (a >= 0) mirror[std::size_t(a)] = image(i, p);
        }
    // The taps must mirror each other; the wires' wall ends then do too.
    if (tap_node_[0] < 0 || tap_node_[1] < 0 || tap_node_[0] == tap_node_[1] ||
        mirror[std::size_t(tap_node_[0])] != tap_node_[1])
        return;
    if (port_node_[0] != tap_node_[0]) {
        if (port_node_[1] == tap_node_[1]) return;
        mirror[std::size_t(port_node_[0])] = port_node_[1];
        mirror[std::size_t(port_node_[1])] = port_node_[0];
    }
    if (mirror[std::size_t(port_node_[0])] != port_node_[1] || port_node_[0] == port_node_[1])
        return;
    // The halves are kept only when every node has its mirror. Each node
    // stands in the even half with weight 1 (its own mirror) or sqrt 1/2,
    // and in the odd half with sqrt 1/2 (the first of its pair) or
    // -sqrt 1/2; a node that is its own mirror has no odd part.
    std::vector<half_place> place(static_cast<std::size_t>(nodes_));
    int even = 0, odd = 0;
    for (int a = 0; a < nodes_; ++a) {
        const int b = mirror[std::size_t(a)];
        if (b < 0 || mirror[std::size_t(b)] != a) return;
        if (b < a) continue;
        half_place& pa = place[std::size_t(a)];
        if (b == a) {
            pa = {even++, -1, 1.0, 0.0};
            continue;
        }
        const double w = std::sqrt(0.5);
        pa = {even, odd, w, w};
        place[std::size_t(b)] = {even++, odd++, w, -w};
    }
    half_of_ = std::move(place);
    half_size_ = {even, odd};
    // Each section's lines in the halves, own (y1 = C, y2 = 0) and across
    // (y1 = 0, y2 = C); at a frequency each is scaled by its number.
    const auto zero = [](Eigen::Index size) { return Eigen::MatrixXd::Zero(size, size); };
    for (std::size_t p = 0; p < sections_.size(); ++p) {
        const scaled c{section_capacitance(present_[p]), 1.0}, none{c.c, 0.0};
        half_lines lines{{zero(even), zero(odd)}, {zero(even), zero(odd)}};
        stamp_section(sections_[p], c, none, to_halves(lines.own));
        stamp_section(sections_[p], none, c, to_halves(lines.across));
        half_lines_.push_back(std::move(lines));
    }
}

// Even (odd) excitation of the ports, equal (opposite) currents: the
// half-sized systems on (e_a + e_b) / sqrt 2 and (e_a - e_b) / sqrt 2 give
// Z_e = Z11 + Z12 and Z_o = Z11 - Z12 as their inverses' diagonal entries
// at the ports' pair.
design::s_params tem_model::lossless_halves(double f_hz) const {
    std::array<Eigen::MatrixXd, 2> h{Eigen::MatrixXd::Zero(half_size_[0], half_size_[0]),
                                     Eigen::MatrixXd::Zero(half_size_[1], half_size_[1])};
    const double beta = 2.0 * std::numbers::pi * f_hz / light_speed;
    for (std::size_t p = 0; p < half_lines_.size(); ++p) {
        const auto [own, across] = line_terms(beta, planes_[p + 1] - planes_[p]);
        for (std::size_t k = 0; k < 2; ++k)
            h[k] += own * half_lines_[p].own[k] + across * half_lines_[p].across[k];
    }
    stamp_ends(to_halves(h), f_hz);
    const Eigen::MatrixXd &be = h[0], &bo = h[1];
    const half_place& port = half_of_[std::size_t(port_node_[0])];
    const Eigen::VectorXd ue = Eigen::VectorXd::Unit(be.rows(), port.even);
    const Eigen::VectorXd uo = Eigen::VectorXd::Unit(bo.rows(), port.odd);
    const double xe = be.partialPivLu().solve(ue)(port.even);
    const double xo = bo.partialPivLu().solve(uo)(port.odd);
    const cplx ze = -j * xe / reference_ohm, zo = -j * xo / reference_ohm;  // normalized
    // Reflection of each half: (z - 1) / (z + 1); S11 and S21 their mean and
    // half difference.
    const cplx ge = (ze - 1.0) / (ze + 1.0), go = (zo - 1.0) / (zo + 1.0);
    design::s_params s;
    s.s11 = s.s22 = 0.5 * (ge + go);
    s.s21 = s.s12 = 0.5 * (ge - go);
    return s;
}

// Without loss: the open-circuit impedance at the ports is Z = -j P^T B^-1 P
// (P picks the port nodes), from one real solve, and S = (Z - Z0)(Z + Z0)^-1.
design::s_params tem_model::lossless(double f_hz) const {
    if (!half_of_.empty()) return lossless_halves(f_hz);
    const Eigen::MatrixXd b = susceptance(f_hz);
    Eigen::MatrixXd pick = Eigen::MatrixXd::Zero(nodes_, 2);
    pick(port_node_[0], 0) = pick(port_node_[1], 1) = 1.0;
    const Eigen::MatrixXd x = b.partialPivLu().solve(pick);
    Eigen::Matrix2cd z;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) z(r, c) = -j * x(port_node_[std::size_t(r)], c) / reference_ohm;
    const Eigen::Matrix2cd s =
        (z - Eigen::Matrix2cd::Identity()) * (z + Eigen::Matrix2cd::Identity()).inverse();
    return {s(0, 0), s(1, 0), s(0, 1), s(1, 1)};
}

// Each port in turn driven by a 1 V source behind 50 ohm (a current of
// 1/50 A into its node), the other terminated: S_kk = 2 V_k - 1,
// S_lk = 2 V_l.
design::s_params tem_model::response(double f_hz) const {
    if (!valid()) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {{nan, nan}, {nan, nan}, {nan, nan}, {nan, nan}};
    }
    if (!lossy_) {
        // At the rare frequency where B is singular (a resonance that the
        // open ports do not see) the direct solution below still holds.
        const design::s_params s = lossless(f_hz);
        if (std::isfinite(std::abs(s.s11) + std::abs(s.s21) + std::abs(s.s22))) return s;
    }
    Eigen::MatrixXcd unused;
    return response(f_hz, unused);
}

design::s_params tem_model::response(double f_hz, Eigen::MatrixXcd& open_end_voltage) const {
    if (!valid()) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        open_end_voltage = Eigen::MatrixXcd::Constant(rods_, 2, cplx(nan, nan));
        return {{nan, nan}, {nan, nan}, {nan, nan}, {nan, nan}};
    }
    Eigen::MatrixXcd y = nodal(f_hz);
    const double g0 = 1.0 / reference_ohm;
    for (const int node : port_node_) y(node, node) += g0;
    Eigen::MatrixXcd drive = Eigen::MatrixXcd::Zero(nodes_, 2);
    drive(port_node_[0], 0) += g0;
    drive(port_node_[1], 1) += g0;
    const Eigen::MatrixXcd v = y.partialPivLu().solve(drive);
    design::s_params s;
    s.s11 = 2.0 * v(port_node_[0], 0) - 1.0;
    s.s21 = 2.0 * v(port_node_[1], 0);
    s.s12 = 2.0 * v(port_node_[0], 1);
    s.s22 = 2.0 * v(port_node_[1], 1) - 1.0;
    open_end_voltage.resize(rods_, 2);
    for (int rod = 0; rod < rods_; ++rod)
        for (int port = 0; port < 2; ++port)
            open_end_voltage(rod, port) = v(open_node_[std::size_t(rod)], port);
    return s;
}

Eigen::MatrixXcd tem_model::open_end_admittance(double f_hz) const {
    if (!valid()) return {};
    Eigen::MatrixXcd y = nodal(f_hz);
    for (const int node : port_node_) y(node, node) += 1.0 / reference_ohm;
    // Eliminate every node but the open ends (Schur complement).
    std::vector<int> keep(open_node_.begin(), open_node_.end()), drop;
    for (int k = 0; k < nodes_; ++k)
        if (std::find(keep.begin(), keep.end(), k) == keep.end()) drop.push_back(k);
    const auto pick = [&](const std::vector<int>& rows, const std::vector<int>& cols) {
        Eigen::MatrixXcd m(rows.size(), cols.size());
        for (std::size_t a = 0; a < rows.size(); ++a)
            for (std::size_t b = 0; b < cols.size(); ++b)
                m(Eigen::Index(a), Eigen::Index(b)) = y(rows[a], cols[b]);
        return m;
    };
    const Eigen::MatrixXcd aa = pick(keep, keep);
    if (drop.empty()) return aa;
    const Eigen::MatrixXcd bb = pick(drop, drop);
    return aa - pick(keep, drop) * bb.partialPivLu().solve(pick(drop, keep));
}

design::s_params tem_response(const tem_structure& t, double f_hz) {
    return tem_model(t, true).response(f_hz);
}

design::s_params lossless_response(const tem_structure& t, double f_hz) {
    return tem_model(t, false).response(f_hz);
}

double series_inductance(const tap_wire& w, double omega) {
    if (omega == 0.0) return w.impedance * w.length / light_speed;
    return w.impedance * std::tan(omega / light_speed * w.length) / omega;
}

}  // namespace brantover::realize
