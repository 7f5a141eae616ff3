// Design data of the analysed filter built from coupled resonators
// (bandpass) or from series-resonant branches on a line (bandstop), from the
// prototype element values g[0] .. g[n+1].
#pragma once

#include <vector>

#include "design/prototype.hpp"
#include "shared/physical_constants.hpp"

namespace brantover::design {

struct bandpass_design {
    double fbw = 0.0;                        // BW / Fo
    double loaded_q = 0.0;                   // Fo / BW
    double qe_in = 0.0, qe_out = 0.0;        // external Q at resonators 1 and n
    double qe_in_bw = 0.0, qe_out_bw = 0.0;  // Fo / Qe, MHz
    std::vector<double> k;                   // k[i-1] = k(i, i+1), i = 1 .. n-1
    std::vector<double> k_bw;                // k(i, i+1) Fo, MHz
    std::vector<double> tuning_delay;        // [i-1] = tau_i, ns, i = 1 .. n
};

struct bandstop_design {
    double z0 = reference_ohm;      // ohm
    std::vector<double> slope;      // [i-1] = x_i / Z0
    std::vector<double> slope_ohm;  // x_i, ohm
    double transformer_ohm = 0.0;   // Z0 sqrt(g(n+1)); 0 when g(n+1) is 1
};

bandpass_design design_bandpass(const filter_spec& f, const std::vector<double>& g);
bandstop_design design_bandstop(const filter_spec& f, const std::vector<double>& g);

}  // namespace brantover::design
