// Quadrature rules of the boundary solution.
#pragma once

#include <vector>

namespace brantover::crosssection {

// Gauss-Legendre rule of n points on [0, 1], nodes rising; the weights sum
// to 1. `barycentric` holds the weights of the barycentric interpolation
// formula through the nodes.
struct gauss_rule {
    std::vector<double> nodes, weights, barycentric;
};
const gauss_rule& gauss_legendre(int n);

// The values at u of the n Lagrange polynomials through the rule's nodes.
void lagrange_at(const gauss_rule& rule, double u, double* values);

// Kress's weights for the logarithmic kernel on a closed curve sampled at
// n equally spaced parameters t_j (n even): the integral over one period of
// ln(4 sin^2((t_i - tau) / 2)) f(tau) d tau is sum_j w[(i - j) mod n] f(t_j),
// exact for trigonometric polynomials of degree below n / 2.
const std::vector<double>& kress_log_weights(int n);

}  // namespace brantover::crosssection
