// The coupled-resonator model whose couplings and external Qs follow
// frequency as TEM lines do. Each resonator is a line shorted at one end,
// theta0 long at Fo (theta = theta0 f / Fo), loaded at its open end by a
// capacitance that tunes it; at the open ends, normalized to the
// resonator's slope parameter b = (Y/2)(cot theta0 + theta0 csc^2 theta0)
// at Fo and to FBW:
//   resonator i, tuned to fi:   [(f/fi) cot(theta0 fi/Fo) - cot theta] / (s FBW),
//                               s = b / Y;
//   coupling of neighbours:     m (i,i+1) times cot theta / cot theta0 for
//                               combline lines, shorted at the same end; times
//                               csc theta for quarter-wave lines shorted at
//                               alternate ends (interdigital);
//   a port tapped at theta_t:   1/Qe times n^2 = sin^2 theta_t / sin^2 theta
//                               (the tap's voltage against the open end's,
//                               squared), over 1 + j g: the port sees the
//                               rod's stub to the short and the line on to
//                               the open end beside the resonator, g =
//                               G0 / (Y S), S = sin theta / (sin theta_t sin
//                               (theta - theta_t)); the port's reflection
//                               holds (1 - j g) / (1 + j g) besides, and each
//                               wave through it 1 / (1 + j g). Exact for a
//                               rod alone, from the tap node eliminated; and
//                               the port, on the rod itself rather than
//                               behind an inverter, reflects 2 G0 Z - 1.
// At Fo the resonators and couplings are the narrow-band model's, with the
// same unknowns: the values at Fo.
#pragma once

#include <complex>
#include <vector>

#include "design/coupled_resonators.hpp"
#include "design/prototype.hpp"
#include "fit/fit.hpp"

namespace brantover::fit {

// The rods' impedance the taps are placed for where no realization says
// it: the realization's default.
inline constexpr double tapped_line_ohm = 70.0;

// The model with the tap heights of the design's external Qs on rods of
// tapped_line_ohm between 50-ohm ports: n0^2 = (50 / Z) s / Qe at Fo,
// sin theta_t = n0 sin theta0.
resonator_lines tapped_lines(resonator_lines model, const design::filter_spec& f,
                             const std::vector<double>& g);

// What the lines give at one frequency: per resonator the imaginary part of
// its diagonal entry of A (ports and loss apart) and its derivative with
// respect to u_i; the factor on every coupling; per port (0 input, 1
// output), per unit 1/(Qe FBW): what A holds, n^2 w less the reactance
// j Im(w) at Fo over Re(w) at Fo (the end resonator is tuned, and its Qe
// counted, with the tap's stub in: the unknowns keep their meaning at Fo);
// the factor on a wave through the port, sqrt(n^2 / Re w0) w; and what the
// stub alone reflects, w / conj(w).
struct line_terms {
    design::per_resonator detuning, by_u;
    double coupling = 1.0;
    std::complex<double> load[2] = {1.0, 1.0}, wave[2] = {1.0, 1.0}, stub[2] = {1.0, 1.0};
};

line_terms line_terms_at(const design::resonator_chain& c, const resonator_lines& model,
                         double freq_mhz);

// S-parameters of the chain with those terms, and with `columns` the two
// columns of the inverse of A. Not-a-number where an entry is beyond any
// filter's (a search may stray there).
design::s_params line_chain_response(const design::resonator_chain& c, const line_terms& t,
                                     const design::chain_columns* columns = nullptr);

}  // namespace brantover::fit
