#include "emcorrect/correct_loop.hpp"

#include <cmath>

#include "design/resonators.hpp"
#include "realize/correction.hpp"

namespace brantover::emcorrect {

namespace {

bool near(const std::vector<double>& a, const std::vector<double>& b, double by) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) < by)) return false;
    return true;
}

}  // namespace

bool same_dimensions(const realize::realization& a, const realize::realization& b) {
    const double mm = 0.01, pf = 0.01;
    return near({a.rod_length, a.housing_width, a.tap_height[0], a.tap_height[1]},
                {b.rod_length, b.housing_width, b.tap_height[0], b.tap_height[1]}, mm) &&
           near(a.rod_x, b.rod_x, mm) && near(a.rod_size, b.rod_size, mm) &&
           near(a.loading_capacitance, b.loading_capacitance, pf);
}

bool correct_on_full_wave(const design::filter_spec& f, const std::vector<double>& g,
                          realize::realize_options options, int corrections,
                          const simulate_fn& simulate, realize::realization& r,
                          correction_record& record, realize::failure& error) {
    record = correction_record{};
    const bool symmetric = realize::symmetric_design(design::design_bandpass(f, g));
    for (int run = 1; run <= corrections + 1; ++run) {
        response_points simulated;
        std::string why;
        if (!simulate(r, run, simulated, why)) {
            error = why;
            return false;
        }
        extraction found;
        if (!extract_correction(r, simulated, f, found, why)) {
            error = "full-wave run " + std::to_string(run) + ": " + why;
            return false;
        }
        record.runs.push_back(
            {found.rms_before, found.rms_after, found.points, found.low_hz, found.high_hz});
        if (run == corrections + 1) break;  // what was simulated last is what is printed
        options.correction = found.correction;
        // A filter that reads the same from either port is built mirrored,
        // and its corrections are held so: what one end's differs from the
        // other's is the simulation's own asymmetry (its mesh).
        if (symmetric) {
            realize::mirror_matrix(options.correction.end_capacitance);
            const double mean =
                (options.correction.junction[0] + options.correction.junction[1]) / 2.0;
            options.correction.junction = {mean, mean};
        }
        realize::realization next;
        if (!realize::realize_bandpass(f, g, options, next, error)) {
            error = "with the corrections of full-wave run " + std::to_string(run) + ": " + error;
            return false;
        }
        if (same_dimensions(next, r)) {
            record.settled = true;
            break;
        }
        r = next;
    }
    return true;
}

}  // namespace brantover::emcorrect
