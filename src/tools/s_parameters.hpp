// The S-parameters of a one- or two-port at one frequency, and the same
// network seen from other port impedances.
#pragma once

#include <array>
#include <complex>

namespace brantover::tools {

// A one-port has s11 alone; its other parameters are zero.
struct s_parameters {
    double frequency = 0.0;  // Hz
    std::complex<double> s11, s21, s12, s22;
};

// The network of `s`, given with real reference impedances `from` (ohm, at
// port 1 and port 2), seen with ports of `to` ohm. A one-port is a two-port
// whose port 2 already has `to` ohm. The result is not finite where the
// network has no S-parameters at the new impedance (an active network whose
// ports would oscillate into them).
s_parameters renormalized(const s_parameters& s, std::array<double, 2> from, double to);

}  // namespace brantover::tools
