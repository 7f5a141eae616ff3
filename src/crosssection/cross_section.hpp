// The cross-section of a row of rods in a closed rectangular housing and its
// electrostatic solution: the per-unit-length Maxwell capacitance matrix,
// the surface charge that gives the conductor loss, and how both change with
// the dimensions.
//
// Geometry: the housing's inner width W along x (across the row) and height
// b along y; n rods centred at x_i in one row at mid-height y = b / 2.
// Round rods have diameter size_i; bars have width size_i (x) and the common
// thickness t (y), and a bar of thickness 0 is a flat strip. Lengths in any
// one unit; the charge-square integrals are then per that unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Dense>

namespace brantover::crosssection {

enum class rod_shape : std::uint8_t { round, bar };

struct cross_section {
    double width = 0.0;   // W
    double height = 0.0;  // b
    rod_shape shape = rod_shape::round;
    double bar_thickness = 0.0;  // t
    std::vector<double> x;       // rod centres, rising
    std::vector<double> size;    // diameters or bar widths
};

// Whether a point (dx, dy) from a rod's axis is of its metal: a round rod of
// diameter `size`, or a bar `size` wide and `bar_thickness` thick, taken
// `slack` larger all round so that a grid's node drawn on a face, rounded,
// is on it. Every grid that stairs a rod (the end fields, the tap junction,
// the full-wave mesh) asks this one question.
inline bool in_rod(rod_shape shape, double size, double bar_thickness, double dx, double dy,
                   double slack) {
    const double r = 0.5 * size + slack;
    if (shape == rod_shape::round) return dx * dx + dy * dy <= r * r;
    return (dx < 0.0 ? -dx : dx) <= r && (dy < 0.0 ? -dy : dy) <= 0.5 * bar_thickness + slack;
}

// The slack of a grid's nodes on a rod's faces, as a fraction of the
// housing height: far above rounding, far below any cell.
inline constexpr double on_face = 1e-9;

// Whether the rods fit: positive finite dimensions, every rod inside the
// housing and clear of its neighbours. Otherwise a one-line reason naming
// the rod, counted from 1 ("rod 3 touches rod 4", "rod 1 does not fit
// between the covers").
bool check_cross_section(const cross_section& s, std::string& error);

struct solve_request {
    // The boundary is sampled finely enough that the quadrature's own error
    // stays below this, relative.
    double tolerance = 1e-10;
    bool charge_square = false;  // the loss integrals (not for flat strips)
    bool derivatives = false;    // how C moves with the dimensions
};

struct field_solution {
    // C(k, l) / eps0: charge on rod k per volt on rod l, every other rod and
    // the housing at 0 V. Symmetric; diagonal positive, off-diagonal negative.
    Eigen::MatrixXd capacitance;

    // Integral over all metal, rods and the four housing walls, of
    // sigma_k sigma_l, where sigma_k is the surface charge density / eps0
    // for 1 V on rod k and 0 V on the others: a current pattern's surface
    // current is a combination of these, and its loss per unit length with
    // surface resistance Rs is Rs / 2 times the matching combination of
    // this matrix (per length unit).
    Eigen::MatrixXd charge_square;
    // Charge / eps0 on the housing for 1 V on each rod: minus the column
    // sums of C, which it checks.
    Eigen::VectorXd wall_charge;

    // dC / d size_i, dC / d x_i (rod i moved along x alone), and dC / dW
    // (the wall x = W moved out), from the surface charges (Hadamard).
    std::vector<Eigen::MatrixXd> d_size, d_x;
    Eigen::MatrixXd d_width;

    int unknowns = 0;  // charge samples solved for
};

// Solves Laplace's equation for the cross-section, which must pass
// check_cross_section.
field_solution solve_cross_section(const cross_section& s, const solve_request& request = {});

}  // namespace brantover::crosssection
