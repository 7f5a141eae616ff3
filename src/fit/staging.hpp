// The stages a fit of a filter's model runs through, whatever the model:
// the solver's settings, how a run ended, the port lines to start the
// complex stage from, and the search across half wavelengths of line.
#pragma once

#include <ceres/ceres.h>

#include <complex>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "fit/fit.hpp"
#include "fit/measured_band.hpp"
#include "fit/refusal.hpp"

namespace brantover::fit {

// A point the search reached: the model's unknowns, the port lines, the
// cost there and how the run to it ended.
struct solution {
    std::vector<double> p;
    port_lines lines;
    double cost = std::numeric_limits<double>::infinity();
    solver_stop stop;
};

// Levenberg-Marquardt, silent, on one thread, for at most `iterations`.
ceres::Solver::Options solver_options(int iterations);

solver_stop stop_of(const ceres::Solver::Summary& summary, int iterations);

// The likeliest port-line pairs for a model whose S11, S21 and S22 (without
// lines) at the band's points are given: a few lengths at each port from
// the reflections, each input line with the output lines for it. Without
// S22 the output line is looked for in S21 behind the input line: a single
// pass, which is a reflection's at half the frequency.
std::vector<port_lines> line_pairs(const measured_band& band,
                                   const std::vector<std::complex<double>>& s11,
                                   const std::vector<std::complex<double>>& s21,
                                   const std::vector<std::complex<double>>& s22,
                                   const fit_options& o);

// Starts for the complex stage from the model p, whose S11, S21 and S22
// (without lines) at the band's points are given: p with each of the
// line_pairs, and `cost` (of p and the two lines) there.
std::vector<solution> line_starts(const measured_band& band, const std::vector<double>& p,
                                  const std::vector<std::complex<double>>& s11,
                                  const std::vector<std::complex<double>>& s21,
                                  const std::vector<std::complex<double>>& s22,
                                  const ceres::CostFunction& cost, const fit_options& o);

// The complex stage run from a start for at most the given iterations.
using complex_run = std::function<solution(solution start, int iterations)>;

// The complex stage from the cheapest few of `starts` (port-line pairs for
// the model and for its mirror image, which the magnitudes cannot tell
// apart), each run by `run` for `iterations`; the best it reached.
solution best_of_starts(std::vector<solution> starts, const complex_run& run, int iterations);

// Half a wavelength more or less line at a port turns its reflection by a
// full turn at Fo, and S21 by half a turn; over a narrow band the model's
// port couplings and resonators nearly make up for the rest, and such a
// solution is a minimum of its own. The eight neighbours half a wavelength
// (at f0_hz) away at either port or both are tried with a short run each;
// the most promising is fitted to the end, for as long as that is better.
// `quick`: the iterations of each short run.
solution across_half_waves(double f0_hz, solution best, const complex_run& run, int iterations,
                           int quick);

// The port lines the measurement allows. A line shorter than 0 (beyond a
// slack of 2 % of half a wavelength at Fo) would put the measurement's
// reference plane inside the filter, where no connector is; a line longer
// than half a wavelength has a neighbour half a wave shorter that over a
// narrow band looks much the same. Each such line is tried half a wave
// longer or shorter with a full run from `best`: a pair that fits better
// is taken; one that fits nearly as well (its cost within twice the
// best's, the rms residual within 3 dB, which a model's own error spans on
// a real filter) cannot be told from it by the measurement, and the pair
// without a line below 0 is taken, the other said beside it.
struct judged_lines {
    solution best;
    std::optional<port_lines> alike;  // the pair that fits nearly as well
};
judged_lines within_physical_bound(double f0_hz, solution best, const complex_run& run,
                                   int iterations);

}  // namespace brantover::fit
