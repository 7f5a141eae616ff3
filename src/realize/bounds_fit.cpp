// Stage 3: the first-pass bounds met where the response fit alone leaves the
// response near or beyond them.
#include <algorithm>
#include <cmath>

#include "design/circuit.hpp"
#include "realize/correction.hpp"
#include "realize/response_figures.hpp"

namespace brantover::realize {

namespace {

// The ways of aiming at the bounds, tried in turn. Which comes closest
// depends on the filter: the bounds' figures themselves suit four and more
// resonators; three resonators, whose skirts leave the least room, are met
// best with the edges weighed far above the shape and the return loss free
// to fall 1.5 dB short; the last two balance edges and return loss near the
// limit of both.
fit_aim aim(int way) {
    fit_aim a;
    switch (way) {
        case 0:
            a.edges = fit_aim::edge_terms::bounds;
            a.shape = 0.01;
            break;
        case 1:
            a.edges = fit_aim::edge_terms::each;
            a.shape = 0.05;
            a.edge_unit = 0.005;
            a.free_db = 1.5;
            a.unit_db = 0.1;
            break;
        case 2:
            a.edges = fit_aim::edge_terms::centre_and_width;
            a.shape = 0.05;
            a.free_db = 1.7;
            a.unit_db = 0.05;
            break;
        default:
            a.edges = fit_aim::edge_terms::centre_and_width;
            a.shape = 0.02;
            a.free_db = 1.0;
            a.unit_db = 0.1;
            break;
    }
    return a;
}
constexpr int ways = 4;

}  // namespace

void meet_bounds(design_state& s, const design::filter_spec& f, const std::vector<double>& g,
                 double slope, bool symmetric, const refit_rods& refit) {
    design::filter_spec lossless = f;
    lossless.qu = HUGE_VAL;
    const response_figures ideal = measure_response(
        [&](double mhz) { return design::bandpass_circuit(lossless, g, mhz); }, f.f0, f.bw, f.n);
    const auto worst = [&](const design_state& state) {
        const tem_model m(make_structure(state), false);
        const response_figures realized =
            measure_response([&](double mhz) { return m.response(mhz * 1e6); }, f.f0, f.bw, f.n);
        return measure_against(realized, ideal, f.f0, f.bw).worst();
    };
    // Within three quarters of the bounds the response fit's shape is kept.
    constexpr double enough = 0.75;
    double best = worst(s);
    if (best <= enough) return;
    const design_state fitted = s;
    for (int way = 0; way < ways && best > enough; ++way)
        // A loose fit first, which is cheap and often enough; then a precise
        // one, which some filters need.
        for (const bool precise : {false, true}) {
            design_state t = fitted;
            bool built = true;
            for (int round = 0; round < 3 && built; ++round) {
                const std::vector<double> before = t.mutual;
                // Each candidate is judged by what it reaches (below), the
                // fit converged or not.
                fit_response(t, f, g, slope, symmetric, precise, aim(way));
                built = refit(t);
                double change = 0.0;
                for (std::size_t k = 0; k < before.size(); ++k)
                    change = std::max(change, std::fabs(t.mutual[k] / before[k] - 1.0));
                if (change < 1e-4) break;
            }
            // A rod that would need a negative capacitance is no rod to build.
            if (!built || *std::min_element(t.loading.begin(), t.loading.end()) < 0.0) continue;
            const double reached = worst(t);
            if (reached < best) {
                best = reached;
                s = t;
            }
            if (best <= enough) break;
        }
}

}  // namespace brantover::realize
