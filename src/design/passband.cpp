#include "design/passband.hpp"

#include <algorithm>

namespace brantover::design {

sampled_passband half_power_band(const std::vector<double>& freq,
                                 const std::vector<double>& power) {
    const std::size_t count = std::min(freq.size(), power.size());
    streamed_passband p;
    for (std::size_t k = 0; k < count; ++k) p.see_highest(freq[k], power[k]);
    for (std::size_t k = 0; k < count; ++k) p.see_edges(freq[k], power[k]);
    return p.result();
}

void streamed_passband::see_highest(double, double power) {
    if (std::isfinite(power)) p_.highest = std::max(p_.highest, power);
}

void streamed_passband::see_edges(double freq, double power) {
    if (!(p_.highest > 0.0)) return;
    const double half = half_power(p_.highest);
    // Where |S21|^2 crosses half its highest between the point before,
    // outside, and this one, inside (or the other way round); a point
    // without a value puts the edge at the one inside.
    const auto crossing = [&](double out_freq, double out_power, double in_freq, double in_power) {
        if (!std::isfinite(out_power)) return in_freq;
        const double t = (half - out_power) / (in_power - out_power);
        return out_freq + t * (in_freq - out_freq);
    };
    const bool in = power >= half;
    if (in && !p_.found) {
        // The first point in the passband: its lower edge.
        p_.found = true;
        p_.first = seen_;
        p_.open_below = seen_ == 0;
        p_.low = p_.open_below ? freq : crossing(last_freq_, last_power_, freq, power);
    }
    if (in) {
        // Open above until a point beyond it falls out again.
        p_.last = seen_;
        p_.high = freq;
        p_.open_above = true;
    } else if (in_) {
        p_.high = crossing(freq, power, last_freq_, last_power_);
        p_.open_above = false;
    }
    in_ = in;
    last_freq_ = freq;
    last_power_ = power;
    ++seen_;
}

sampled_passband streamed_passband::result() const { return p_; }

}  // namespace brantover::design
