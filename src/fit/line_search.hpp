// Where to start the port lines: a scan of the length at one port.
#pragma once

#include <complex>
#include <vector>

namespace brantover::fit {

// Lengths in mm, best first, of a line that turns the model's reflection
// into the measured one at the given frequencies: the highest peaks of
// Re sum conj(measured) model exp(-2j beta l) over -longest .. longest.
// Over a narrow band the peaks half a wavelength apart are nearly as high
// as the best, so a few are given.
std::vector<double> line_candidates(const std::vector<std::complex<double>>& model,
                                    const std::vector<std::complex<double>>& measured,
                                    const std::vector<double>& freq_hz, double longest_mm,
                                    int how_many);

}  // namespace brantover::fit
