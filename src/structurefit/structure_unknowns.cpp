/*
 * Turns a vector of the structure fit's unknowns into a changed copy of the drawn TEM structure,
 * and gives the vector for the drawing itself, its mirror seen from the other port, and each
 * resonator's frequency shift per pF at its open end. The index layout of structure_unknowns
 * decides where each unknown sits. changed_structure takes n from the drawn capacitance matrix's
 * rows, so `p` must hold 2n + 2 entries for that n. mhz_per_pf does not use `p`; it works on the
 * lossless model of whatever structure it is given.
 */
#include "structurefit/structure_unknowns.hpp"

#include <cmath>
#include <numbers>

namespace brantover::structurefit {

std::vector<double> structure_unknowns::nominal() const {
    // Every change is zero and q is 1, so changed_structure returns the drawing with its
    // conductivity divided by 1.
    std::vector<double> p(std::size_t(size()), 0.0);
    p[std::size_t(q())] = 1.0;
    return p;
}

std::vector<double> structure_unknowns::mirrored(const std::vector<double>& p) const {
    std::vector<double> r = p;
    // With n = 3, c1 and c3 swap and c2 stays; m1 and m2 swap. q is copied unchanged, since the
    // loss has no side.
    for (int i = 1; i <= n; ++i) r[std::size_t(c(i))] = p[std::size_t(c(n + 1 - i))];
    for (int i = 1; i < n; ++i) r[std::size_t(m(i))] = p[std::size_t(m(n - i))];
    r[std::size_t(t_in())] = p[std::size_t(t_out())];
    r[std::size_t(t_out())] = p[std::size_t(t_in())];
    return r;
}

double mutual_capacitance(const realize::tem_structure& t, int i) {
    return -t.capacitance(i - 1, i);
}

realize::tem_structure changed_structure(const realize::tem_structure& drawn,
                                         const std::vector<double>& p) {
    const structure_unknowns at{int(drawn.capacitance.rows())};
    realize::tem_structure t = drawn;
    const Eigen::Index n = at.n;
    // A drawing without end capacitances gets an n by n zero matrix, so that the screws'
    // capacitances have somewhere to be added.
    if (t.end_capacitance.size() == 0) t.end_capacitance = Eigen::MatrixXd::Zero(n, n);
    for (int i = 1; i <= at.n; ++i)
        t.end_capacitance(i - 1, i - 1) += p[std::size_t(at.c(i))] * 1e-12;
    for (int i = 1; i < at.n; ++i) {
        // The mutual capacitance is read from `drawn`, not from `t`, but each pair is changed only
        // once, so the two agree. With Cm = 20 pF/m and m_i = 0.1, more = 2 pF/m: the off-diagonal
        // goes from -20 to -22 and both diagonals gain 2, so each row's sum stays the same.
        const double more = mutual_capacitance(drawn, i) * p[std::size_t(at.m(i))];
        t.capacitance(i - 1, i) -= more;
        t.capacitance(i, i - 1) -= more;
        t.capacitance(i - 1, i - 1) += more;
        t.capacitance(i, i) += more;
    }
    // A tap higher on its rod: further from the rod's shorted end.
    for (std::size_t port = 0; port < 2; ++port) {
        // t_in and t_out are in mm and z is in m: 0.5 becomes 0.0005.
        const double up = p[std::size_t(port == 0 ? at.t_in() : at.t_out())] * 1e-3;
        const int rod = t.ports[port].rod;
        // The sign depends on which end of the rod is shorted, so a positive change always moves
        // the tap away from that end.
        t.ports[port].z += t.short_end[std::size_t(rod)] == 0 ? up : -up;
    }
    const double q = p[std::size_t(at.q())];
    // The surface resistance goes as one over the square root of the conductivity, so q = 2
    // divides sigma by 4. A conductivity of zero or less is left as it is.
    if (t.conductivity > 0.0) t.conductivity /= q * q;
    return t;
}

std::vector<double> mhz_per_pf(const realize::tem_structure& t, double f0_hz) {
    const realize::tem_model model(t, false);
    // A central difference over ±1e-5 of f0, for example ±10 kHz at 1 GHz.
    const double h = 1e-5 * f0_hz;
    const Eigen::MatrixXcd above = model.open_end_admittance(f0_hz + h);
    const Eigen::MatrixXcd below = model.open_end_admittance(f0_hz - h);
    const double omega = 2.0 * std::numbers::pi * f0_hz;
    std::vector<double> s;
    for (Eigen::Index i = 0; i < above.rows(); ++i) {
        const double slope = (above(i, i).imag() - below(i, i).imag()) / (2.0 * h);  // S / Hz
        // An extra C adds omega C to the susceptance, and the resonance moves by -omega C over the
        // slope. C is 1 pF and the result is in MHz.
        s.push_back(-omega * 1e-12 / slope * 1e-6);
    }
    return s;
}

}  // namespace brantover::structurefit
