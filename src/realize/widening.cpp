// The corrections from a narrow bandwidth to the filter's own.
#include "realize/widening.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "realize/physics.hpp"

namespace brantover::realize {

bool correct_design(design_state& s, const design::filter_spec& f, const std::vector<double>& g,
                    const resolved_options& o, double slope, const refit_rods& refit,
                    const find_ends& ends, failure& error) {
    const double f0_hz = f.f0 * 1e6;
    const double fbw = f.bw / f.f0;
    // A wide filter is reached from a narrow one, where the design equations
    // hold, through bandwidths at most 1.6 times apart: the corrections then
    // start each time from a structure close to the one they look for.
    std::vector<double> widths{std::min(fbw, 0.02)};
    while (widths.back() * 1.6 < fbw) widths.push_back(widths.back() * 1.6);
    if (widths.back() < fbw) widths.push_back(fbw);
    design::filter_spec stage = f;
    stage.bw = widths.front() * f.f0;
    design::bandpass_design ds = design::design_bandpass(stage, g);
    design_targets first;
    if (!design_equations(ds, f.n, f0_hz, o, first, error)) return false;
    s.length = first.length;
    s.mutual = first.mutual;
    s.loading = first.loading;
    s.tap = first.tap;
    // The interdigital rods' offset is counted from the final ends on: it
    // moves the dimensions little, which the last response fit takes up, and
    // its sections would make every model of the widening larger (measured:
    // docs/measured-figures.md).
    if (!refit(s) || !ends(s, false)) return false;

    // Stage 1 at Fo; interdigital rods shortened where the taps' detuning
    // would need a negative capacitance.
    for (int round = 0; round < 4; ++round) {
        if (!correct_at_f0(s, ds, f0_hz, refit, error)) return false;
        if (o.kind == realization_kind::combline || !shorten_for_tuning(s, f0_hz, slope)) break;
    }
    // Each bandwidth's solution in terms that change slowly with it (the
    // couplings over the bandwidth, the taps' sin^2 over the bandwidth),
    // extrapolated in ln(bandwidth) from the last two to start the next.
    const double beta0 = 2.0 * std::numbers::pi * f0_hz / light_speed;
    const auto reduced = [&](const design_state& state, double width) {
        std::vector<double> q = state.loading;
        for (const double m : state.mutual) q.push_back(m / width);
        for (const double h : state.tap) q.push_back(std::pow(std::sin(beta0 * h), 2) / width);
        q.push_back(state.length);
        return q;
    };
    const auto restore = [&](design_state& state, const std::vector<double>& q, double width) {
        const std::size_t n = std::size_t(f.n);
        state.length = q.back();
        for (std::size_t i = 0; i < n; ++i) state.loading[i] = q[i];
        for (std::size_t k = 0; k + 1 < n; ++k) state.mutual[k] = q[n + k] * width;
        for (std::size_t p = 0; p < 2; ++p)
            state.tap[p] = std::min(
                std::asin(std::sqrt(std::clamp(q[2 * n - 1 + p] * width, 0.0, 1.0))) / beta0,
                0.999 * state.length);
    };
    // Stage 2 over the band; at the last bandwidth the rods are refitted
    // until the couplings they give stay put.
    const auto fit_band = [&](const design::filter_spec& band, const design::bandpass_design& at,
                              bool last_width) {
        for (int round = 0, shortened = 0; round < (last_width ? 4 : 1); ++round) {
            const std::vector<double> before = s.mutual;
            const response_fit_stop stop =
                fit_response(s, band, g, slope, symmetric_design(at), last_width);
            if (!response_fit_holds(stop, s, band, g, error)) return false;
            // A rod that would need a negative capacitance: all rods shorter,
            // that one bare, and the fit again.
            if (o.kind == realization_kind::interdigital && shortened < 3 &&
                shorten_for_tuning(s, f0_hz, slope)) {
                ++shortened;
                --round;
                continue;
            }
            if (!refit(s)) return false;
            // Couplings still moving after the last refit are left to the
            // description, which solves the rods as built and says whether
            // they are within the bounds.
            double change = 0.0;
            for (std::size_t k = 0; k < before.size(); ++k)
                change = std::max(change, std::fabs(s.mutual[k] / before[k] - 1.0));
            if (!last_width || change < 1e-4) break;
        }
        return true;
    };
    std::vector<std::vector<double>> solved;
    for (std::size_t w = 0; w < widths.size(); ++w) {
        const bool last_width = w + 1 == widths.size();
        if (w > 0) {
            std::vector<double> q = solved.back();
            if (solved.size() >= 2) {
                const double along =
                    std::log(widths[w] / widths[w - 1]) / std::log(widths[w - 1] / widths[w - 2]);
                const std::vector<double>& before = solved[solved.size() - 2];
                for (std::size_t i = 0; i < q.size(); ++i) q[i] += (q[i] - before[i]) * along;
            }
            restore(s, q, widths[w]);
            stage.bw = widths[w] * f.f0;
            ds = design::design_bandpass(stage, g);
            if (!refit(s)) return false;
        }
        if (!fit_band(stage, ds, last_width)) return false;
        solved.push_back(reduced(s, widths[w]));
    }
    // The ends of the dimensions as they came out, and the band once more.
    if (!ends(s, true)) return false;
    if (s.ends.counted && !fit_band(stage, ds, true)) return false;

    // Stage 3 where the response fit leaves the bounds too little margin.
    meet_bounds(s, f, g, slope, symmetric_design(ds), refit);
    return true;
}

}  // namespace brantover::realize
