#include "design/passband.hpp"

#include <algorithm>

namespace brantover::design {

sampled_passband half_power_band(const std::vector<double>& freq,
                                 const std::vector<double>& power) {
    sampled_passband p;
    const std::size_t count = std::min(freq.size(), power.size());
    for (std::size_t k = 0; k < count; ++k)
        if (std::isfinite(power[k])) p.highest = std::max(p.highest, power[k]);
    if (!(p.highest > 0.0)) return p;
    p.found = true;
    const double half = half_power(p.highest);
    std::size_t first = 0, last = count - 1;
    while (!(power[first] >= half)) ++first;
    while (!(power[last] >= half)) --last;
    // Where |S21|^2 crosses half its highest between point `out`, below it,
    // and point `in`; a point without a value puts the edge at `in`.
    const auto crossing = [&](std::size_t out, std::size_t in) {
        if (!std::isfinite(power[out])) return freq[in];
        const double t = (half - power[out]) / (power[in] - power[out]);
        return freq[out] + t * (freq[in] - freq[out]);
    };
    p.first = first;
    p.last = last;
    p.open_below = first == 0;
    p.open_above = last == count - 1;
    p.low = p.open_below ? freq.front() : crossing(first - 1, first);
    p.high = p.open_above ? freq[count - 1] : crossing(last + 1, last);
    return p;
}

}  // namespace brantover::design
