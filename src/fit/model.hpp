// The unknowns of the fit and the model's response with its derivatives.
// Each unknown is of order one for every filter:
//   u_i   = (fi - Fo) / BW         resonator i's frequency, i = 1 .. n
//   m_i   = k(i,i+1) / FBW         the couplings, i = 1 .. n-1
//   e_in  = Qe_in FBW, e_out = Qe_out FBW
//   d     = 1 / (Qu FBW)           the loss, zero for lossless resonators
// and, apart from them, the two port lines in mm.
#pragma once

#include <complex>
#include <vector>

#include "design/coupled_resonators.hpp"
#include "design/prototype.hpp"
#include "fit/fit.hpp"

namespace brantover::fit {

using cplx = std::complex<double>;

struct unknowns {
    int n = 0;
    int u(int i) const { return i - 1; }
    int m(int i) const { return n + i - 1; }
    int e_in() const { return 2 * n - 1; }
    int e_out() const { return 2 * n; }
    int d() const { return 2 * n + 1; }
    int size() const { return 2 * n + 2; }
};

design::resonator_chain chain_of(const design::filter_spec& f, const std::vector<double>& p);
std::vector<double> unknowns_of(const design::filter_spec& f, const design::resonator_chain& c);

// The same filter seen from the other port: resonators n .. 1.
std::vector<double> mirrored(const unknowns& at, const std::vector<double>& p);

// Propagation constant of an air line, radians per mm at freq Hz.
double beta_per_mm(double freq_hz);

// The model at one frequency: S11, S21 and S22 of the chain and their
// derivatives with respect to each unknown (the port lines apart).
struct point_response {
    design::s_params s;
    std::vector<cplx> d11, d21, d22;  // [unknown]
};

// Reused from frequency to frequency: the columns of the inverse of A.
struct response_workspace {
    std::vector<cplx> x, y;
};

// S-parameters of the chain of the model's resonators at freq MHz (no
// port lines).
design::s_params model_response(const design::resonator_chain& c, const resonator_lines& model,
                                double freq_mhz);

void respond(const design::resonator_chain& c, const resonator_lines& model, const unknowns& at,
             double freq_mhz, response_workspace& w, point_response& r);

}  // namespace brantover::fit
