// The rods' surfaces sampled for the boundary solution.
//
// A round rod is a circle sampled at N equally spaced angles (trapezoidal
// rule, with Kress's weights for its own logarithmic kernel). A bar is four
// straight sides, each a Gauss-Legendre rule in a parameter u that crowds
// the nodes into the corners (position ~ u^3 there), which makes the corner
// charge, singular as r^(-1/3), a smooth function of u; a flat strip is one
// side whose parameter crowds as u^2 into its edges (charge ~ r^(-1/2)).
//
// The cross-section is symmetric about y = b / 2, and so is the charge:
// every node has a mirror node (or is its own), and only one of each pair is
// solved for.
#pragma once

#include <vector>

#include "crosssection/cross_section.hpp"
#include "crosssection/housing_green.hpp"

namespace brantover::crosssection {

enum class piece_kind : std::uint8_t { circle, side };
enum class grading : std::uint8_t { corners, edges };

struct boundary_piece {
    piece_kind kind = piece_kind::circle;
    int rod = 0;
    int first = 0, count = 0;  // its nodes
    point centre;              // circles
    double radius = 0.0;
    point from, to;  // sides, counter-clockwise round the bar
    grading grade = grading::corners;
};

struct boundary_node {
    point z;
    double weight = 0.0;  // arc length it stands for
    point normal;         // outward; 0 on a flat strip
    int piece = 0;
    int mirror = 0;  // its mirror image in y = b / 2 (itself on the axis)
    double u = 0.0;  // parameter on its side
};

struct boundary {
    std::vector<boundary_piece> pieces;
    std::vector<boundary_node> nodes;
};

boundary sample_boundary(const cross_section& s, double tolerance);

// Position on a side at parameter u, and d position / du.
point side_point(const boundary_piece& p, double u);
double side_speed(const boundary_piece& p, double u);

// The parameter u (complex) at which a side, continued into the complex
// plane, passes through z: where the side's potential is singular.
std::complex<double> side_parameter(const boundary_piece& p, point z);

}  // namespace brantover::crosssection
