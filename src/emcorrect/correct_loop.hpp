// A realization corrected on full-wave runs of its own dimensions: each run
// simulated, the TEM model's corrections fitted to its response, and the
// filter realized again with them; the corrected dimensions are run in turn,
// until they settle or the corrections asked for are made. The dimensions
// kept are always the last ones simulated.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "emcorrect/extraction.hpp"

namespace brantover::emcorrect {

// Simulates realization `r` (run 1, 2, ...); false with one line.
using simulate_fn = std::function<bool(const realize::realization& r, int run,
                                       response_points& response, std::string& error)>;

struct full_wave_run {
    double rms_before = 0.0, rms_after = 0.0;  // of the extraction
    int points = 0;
    double low_hz = 0.0, high_hz = 0.0;  // the band fitted
};

struct correction_record {
    std::vector<full_wave_run> runs;
    bool settled = false;  // stopped: the corrections of the last run change nothing printed
};

// Dimensions within 0.01 mm and capacitances within 0.01 pF of each other:
// what the printed dimensions cannot tell apart.
bool same_dimensions(const realize::realization& a, const realize::realization& b);

// Corrects `r`, the realization of filter `f` (elements `g`) with
// `options`, up to `corrections` times: at most corrections + 1 runs. On
// return `r` is the last simulated realization, realized with the
// corrections found on the runs before it. False with one line when a run,
// a fit or a realization fails.
bool correct_on_full_wave(const design::filter_spec& f, const std::vector<double>& g,
                          realize::realize_options options, int corrections,
                          const simulate_fn& simulate, realize::realization& r,
                          correction_record& record, realize::failure& error);

}  // namespace brantover::emcorrect
