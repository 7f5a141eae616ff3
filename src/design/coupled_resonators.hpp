// The coupled-resonator bandpass model: n resonators in a row, each coupled
// to the next, the first and the last to the ports. Its coupling matrix is
// normalized to the fractional bandwidth, as the prototype's element values
// give it, and every resonator may be tuned to a frequency of its own: the
// designed circuit and a filter fitted to a measurement are both one of
// these.
#pragma once

#include <boost/container/static_vector.hpp>
#include <complex>
#include <span>
#include <vector>

#include "design/circuit.hpp"

namespace brantover::design {

// An end resonator's coupling to its port: Qe FBW, which the prototype
// writes as the product of the element values on either side of the port,
// g0 g1 at the input and gn g(n+1) at the output. The two factors are kept
// as the prototype has them, so that the designed circuit's digits are the
// element values' own; a fitted chain has a unit termination.
struct port_coupling {
    double termination = 1.0;  // g0 or g(n+1)
    double resonator = 0.0;    // g1 or gn
};

// Values of each resonator or coupling, for up to the largest filter's 20
// resonators, held without allocation: a Touchstone file builds the
// designed chain at every frequency.
constexpr std::size_t most_resonators = 20;
using per_resonator = boost::container::static_vector<double, most_resonators>;

struct resonator_chain {
    double f0 = 0.0;                 // MHz: the centre of the bandpass variable
    double fbw = 0.0;                // BW / Fo: the normalization
    per_resonator f;                 // [i-1]: resonant frequency of resonator i, MHz
    per_resonator coupling_squared;  // [i-1]: m(i,i+1)^2 = (k(i,i+1) / FBW)^2
    port_coupling in, out;           // at resonators 1 and n
    double loss = 0.0;               // 1 / Qu; 0 for lossless resonators
};

// The columns of the inverse of the chain's matrix A that the response is
// made of: A x = e1 (driven at the input) and A y = en (at the output). Both
// hold n values; A is symmetric, so x(n) = y(1).
struct chain_columns {
    std::span<std::complex<double>> from_input, from_output;
};

// The designed chain (circuit.cpp): every resonator at Fo, the couplings
// and external Qs of the element values g0 .. g(n+1), the filter's Qu.
resonator_chain designed_chain(const filter_spec& f, const std::vector<double>& g);

// S-parameters of the chain at freq MHz, both ports 50 ohm; with `columns`
// also the two columns of the inverse. Not-a-number where an entry of A or
// a squared coupling is beyond 2^54, as no filter's is; a chain without
// resonators, or without a coupling between each two, is refused
// (std::invalid_argument).
s_params chain_response(const resonator_chain& c, double freq,
                        const chain_columns* columns = nullptr);

}  // namespace brantover::design
