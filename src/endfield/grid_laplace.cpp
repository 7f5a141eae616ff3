// The free nodes' equations as a symmetric positive definite sparse system,
// solved by conjugate gradients with an incomplete Cholesky preconditioner
// (Eigen).
#include "endfield/grid_laplace.hpp"

#include <sstream>

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>

namespace brantover::endfield {

namespace {

// The half cells on either side of each line: what a node's box spans.
std::vector<double> spans(const std::vector<double>& lines) {
    // Each line takes half of each cell beside it, so an end line gets one half and an inner line
    // two: lines {0, 1, 3} give spans {0.5, 1.5, 1}.
    std::vector<double> s(lines.size(), 0.0);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const double half = 0.5 * (lines[k] - lines[k - 1]);
        s[k - 1] += half;
        s[k] += half;
    }
    return s;
}

// Every pair of neighbours in the field with the conductance of the face
// between them.
template <class Visit>
void for_each_link(const grid& g, const std::vector<bool>& outside, Visit visit) {
    const std::size_t nx = g.x.size(), ny = g.y.size(), nz = g.z.size();
    const std::vector<double> sx = spans(g.x), sy = spans(g.y);
    // A grid of one z line is a cross-section: a z span of 1 makes every conductance per unit
    // length, and there are no z links.
    const std::vector<double> sz = nz > 1 ? spans(g.z) : std::vector<double>{1.0};
    for (std::size_t k = 0; k < nz; ++k)
        for (std::size_t j = 0; j < ny; ++j)
            for (std::size_t i = 0; i < nx; ++i) {
                const std::size_t a = g.node(i, j, k);
                // Each pair is visited once, from its lower index. No link touches an outside
                // node, so outside nodes add nothing to any equation or charge.
                if (outside[a]) continue;
                const auto link = [&](std::size_t b, double c) {
                    if (!outside[b]) visit(a, b, c);
                };
                // Conductance is the face's area (the other two axes' spans) over the distance
                // between the two nodes.
                if (i + 1 < nx) link(g.node(i + 1, j, k), sy[j] * sz[k] / (g.x[i + 1] - g.x[i]));
                if (j + 1 < ny) link(g.node(i, j + 1, k), sx[i] * sz[k] / (g.y[j + 1] - g.y[j]));
                if (k + 1 < nz) link(g.node(i, j, k + 1), sx[i] * sy[j] / (g.z[k + 1] - g.z[k]));
            }
}

}  // namespace

struct laplace_system::solver {
    Eigen::SparseMatrix<double> a;
    // Lower | Upper has the solver use the whole assembled matrix, both triangles, rather than one
    // triangle.
    Eigen::ConjugateGradient<Eigen::SparseMatrix<double>, Eigen::Lower | Eigen::Upper,
                             Eigen::IncompleteCholesky<double>>
        cg;
};

laplace_system::laplace_system(grid g, const box_faces& metal, const std::vector<bool>& held,
                               const std::vector<bool>& outside)
    : g_(std::move(g)), held_(held), outside_(outside), solver_(std::make_unique<solver>()) {
    // Shorter or empty `held` and `outside` vectors are padded with false, so the default empty
    // `outside` means no node is outside.
    held_.resize(g_.nodes(), false);
    outside_.resize(g_.nodes(), false);
    const std::size_t nx = g_.x.size(), ny = g_.y.size(), nz = g_.z.size();
    for (std::size_t k = 0; k < nz; ++k)
        for (std::size_t j = 0; j < ny; ++j)
            for (std::size_t i = 0; i < nx; ++i) {
                // The z faces count only when there are several z lines. Otherwise a
                // cross-section's single z line would be held all over as metal.
                const bool on_metal = (metal[0] && i == 0) || (metal[1] && i + 1 == nx) ||
                                      (metal[2] && j == 0) || (metal[3] && j + 1 == ny) ||
                                      (nz > 1 && metal[4] && k == 0) ||
                                      (nz > 1 && metal[5] && k + 1 == nz);
                if (on_metal) held_[g_.node(i, j, k)] = true;
            }
    // A free node cut off from every neighbour (a pocket between bodies the
    // field does not enter) has no equation: it is left out as they are.
    std::vector<bool> linked(g_.nodes(), false);
    for_each_link(g_, outside_,
                  [&](std::size_t p, std::size_t q, double) { linked[p] = linked[q] = true; });
    unknown_.assign(g_.nodes(), -1);
    int free = 0;
    for (std::size_t n = 0; n < g_.nodes(); ++n)
        if (!held_[n] && !outside_[n] && linked[n]) unknown_[n] = free++;
    std::vector<Eigen::Triplet<double>> entries;
    // Each link adds c to the diagonal of each free end, and -c between two free ends. A link to a
    // held node adds only the diagonal; its potential is moved to the right-hand side in charges.
    for_each_link(g_, outside_, [&](std::size_t p, std::size_t q, double c) {
        const int up = unknown_[p], uq = unknown_[q];
        if (up >= 0) entries.emplace_back(up, up, c);
        if (uq >= 0) entries.emplace_back(uq, uq, c);
        if (up >= 0 && uq >= 0) {
            entries.emplace_back(up, uq, -c);
            entries.emplace_back(uq, up, -c);
        }
    });
    solver_->a.resize(free, free);
    solver_->a.setFromTriplets(entries.begin(), entries.end());
    // With no free nodes the matrix is empty and nothing is factored. charges then goes straight
    // to the fluxes between held nodes.
    if (free > 0) {
        solver_->cg.compute(solver_->a);
        if (solver_->cg.info() != Eigen::Success)
            throw field_not_solved(
                "the finite-difference field's preconditioner (incomplete "
                "Cholesky) could not be made on its " +
                std::to_string(free) + " free nodes");
    }
}

laplace_system::~laplace_system() = default;

std::vector<double> laplace_system::charges(const std::vector<double>& potential,
                                            double tolerance) const {
    const Eigen::Index free = solver_->a.rows();
    std::vector<double> v(g_.nodes(), 0.0);
    for (std::size_t n = 0; n < g_.nodes(); ++n)
        if (held_[n] && n < potential.size()) v[n] = potential[n];
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(free);
    // Each free node's equation is sum c (u - v) = 0. The held neighbour's term c * v moves to the
    // right-hand side.
    for_each_link(g_, outside_, [&](std::size_t p, std::size_t q, double c) {
        if (unknown_[p] >= 0 && unknown_[q] < 0) rhs(unknown_[p]) += c * v[q];
        if (unknown_[q] >= 0 && unknown_[p] < 0) rhs(unknown_[q]) += c * v[p];
    });
    if (free > 0) {
        auto& cg = solver_->cg;
        cg.setTolerance(tolerance);
        // The iteration cap grows with the system: 4 per unknown, but never fewer than 1000.
        cg.setMaxIterations(std::max<Eigen::Index>(1000, 4 * free));
        const Eigen::VectorXd u = cg.solve(rhs);
        if (cg.info() != Eigen::Success) {
            std::ostringstream why;
            why.precision(3);
            why << "the finite-difference field (conjugate gradients on " << free
                << " free nodes) stopped after " << cg.iterations()
                << " iterations at a relative residual of " << cg.error() << ", short of "
                << tolerance;
            throw field_not_solved(why.str());
        }
        for (std::size_t n = 0; n < g_.nodes(); ++n)
            if (unknown_[n] >= 0) v[n] = u(unknown_[n]);
    }
    // A held node's charge is the flux leaving it through each of its links, including links to
    // other held nodes. The link's signed flux is added at a and subtracted at b.
    std::vector<double> q(g_.nodes(), 0.0);
    for_each_link(g_, outside_, [&](std::size_t a, std::size_t b, double c) {
        const double flux = c * (v[a] - v[b]);
        if (held_[a]) q[a] += flux;
        if (held_[b]) q[b] -= flux;
    });
    return q;
}

}  // namespace brantover::endfield
