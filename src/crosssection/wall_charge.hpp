// The charge the rods induce on the housing walls, integrated: for the
// conductor loss in the walls and for how C moves with a side wall.
#pragma once

#include <vector>

#include <Eigen/Dense>

#include "crosssection/cross_section.hpp"
#include "crosssection/housing_green.hpp"

namespace brantover::crosssection {

// The solved charge: one row per node pair (a node and its mirror image in
// y = b / 2, or a node on that line alone), one column per rod at 1 V.
struct charge_samples {
    Eigen::MatrixXd sigma;
    Eigen::VectorXd weight;    // arc length of the pair
    Eigen::VectorXd normal_x;  // x part of the outward normal
    std::vector<int> rod, piece;
    std::vector<point> z, mirror_z;  // the pair (the same point when alone)
};

struct wall_integrals {
    // Integrals of sigma_k sigma_l over all four walls, over x = 0, x = W.
    Eigen::MatrixXd all, left, right;
    Eigen::VectorXd charge;  // total on the walls for 1 V on rod k
};

// The wall x = W always (how C moves with it); the other three too when
// `all_walls`.
wall_integrals wall_charge_integrals(const housing_green& green, const cross_section& s,
                                     const charge_samples& samples, bool all_walls);

}  // namespace brantover::crosssection
