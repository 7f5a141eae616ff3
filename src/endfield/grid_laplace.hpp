// Laplace's equation on a rectilinear grid by finite differences: the
// potential at the grid's nodes, some held (metal, or a capacitor's column
// at the potential its charge gives), the others free. Node (i, j, k) stands
// for the box of half the cells around it, and neighbours exchange flux
// through the face between them: the discrete field is that of the same
// grid in a finite-difference time-domain solver at rest.
//
// A grid of one z line is a cross-section: per unit length, without z
// neighbours.
#pragma once

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

namespace brantover::endfield {

struct grid {
    std::vector<double> x, y, z;  // rising
    std::size_t nodes() const { return x.size() * y.size() * z.size(); }
    std::size_t node(std::size_t i, std::size_t j, std::size_t k) const {
        return i + x.size() * (j + y.size() * k);
    }
};

// The faces of the grid's box in the order x low, x high, y low, y high,
// z low, z high: metal (held at 0 V) or a plane the field does not cross (a
// plane of symmetry, or where a uniform line goes on unchanged).
using box_faces = std::array<bool, 6>;

// The field could not be solved: the preconditioner could not be made, or
// the conjugate gradients stopped short of the tolerance asked. The message
// says in one line what the solver reached.
struct field_not_solved : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A grid with its held nodes, made ready for any potentials on them.
// Throws field_not_solved where its preconditioner cannot be made.
class laplace_system {
  public:
    // `held` marks the held nodes; the nodes of metal faces are held at 0 V
    // whether marked or not. Nodes marked `outside` are not in the field at
    // all (their links are cut): a body the field's flux does not enter, as
    // a perfect conductor to a magnetic scalar potential.
    laplace_system(grid g, const box_faces& metal, const std::vector<bool>& held,
                   const std::vector<bool>& outside = {});
    ~laplace_system();
    laplace_system(const laplace_system&) = delete;
    laplace_system& operator=(const laplace_system&) = delete;

    const grid& nodes() const { return g_; }

    // Potentials at every node, the held ones as given in `potential` (its
    // free entries are ignored); solved to a relative residual of
    // `tolerance`. Returns the charge on every held node, divided by eps0
    // (units: volt times the grid's length unit; per unit length in a
    // cross-section); zero at free nodes. The field's energy over eps0 / 2
    // is the sum of each held node's potential times its charge. Throws
    // field_not_solved where the residual stays above `tolerance`.
    std::vector<double> charges(const std::vector<double>& potential, double tolerance) const;

  private:
    struct solver;
    grid g_;
    std::vector<bool> held_, outside_;
    std::vector<int> unknown_;  // per node: its row among the free nodes, -1 held
    std::unique_ptr<solver> solver_;
};

}  // namespace brantover::endfield
