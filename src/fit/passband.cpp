// The 3 dB points by linear interpolation of |S21|^2 between the points
// either side; the reflection zeros by a fall and a rise of |S11| (and of
// |S22|) by a fixed step, which noise far below the step does not make.
#include "fit/passband.hpp"

#include <algorithm>
#include <cstddef>

namespace brantover::fit {

namespace {

// How far |S11| must fall and rise again about a dip to count as a zero.
constexpr double zero_dip = 0.02;

int dips(const std::vector<std::complex<double>>& s, std::size_t first, std::size_t last) {
    int count = 0;
    bool falling = false;
    double high = std::abs(s[first]), low = high;
    for (std::size_t k = first; k <= last; ++k) {
        const double a = std::abs(s[k]);
        if (!falling) {
            high = std::max(high, a);
            if (a <= high - zero_dip) {
                falling = true;
                low = a;
            }
        } else {
            low = std::min(low, a);
            if (a >= low + zero_dip) {
                ++count;
                falling = false;
                high = a;
            }
        }
    }
    return count;
}

}  // namespace

passband passband_of(const std::vector<double>& freq_hz,
                     const std::vector<std::complex<double>>& s21,
                     const std::vector<std::complex<double>>& s11,
                     const std::vector<std::complex<double>>& s22) {
    passband p;
    const std::size_t count = freq_hz.size();
    if (count == 0) return p;
    std::vector<double> power(count);
    for (std::size_t k = 0; k < count; ++k) power[k] = std::norm(s21[k]);
    const double half = 0.5 * *std::max_element(power.begin(), power.end());
    std::size_t first = 0, last = count - 1;
    while (power[first] < half) ++first;
    while (power[last] < half) --last;
    // Where |S21|^2 crosses half its highest between point `out` (below it)
    // and point `in`.
    const auto crossing = [&](std::size_t out, std::size_t in) {
        const double t = (half - power[out]) / (power[in] - power[out]);
        return freq_hz[out] + t * (freq_hz[in] - freq_hz[out]);
    };
    p.open_below = first == 0;
    p.open_above = last == count - 1;
    p.low_hz = p.open_below ? freq_hz.front() : crossing(first - 1, first);
    p.high_hz = p.open_above ? freq_hz.back() : crossing(last + 1, last);
    p.reflection_zeros = std::min(dips(s11, first, last), dips(s22, first, last));
    return p;
}

std::string reflection_zeros_text(int count) {
    return std::to_string(count) + (count == 1 ? " reflection zero" : " reflection zeros");
}

}  // namespace brantover::fit
