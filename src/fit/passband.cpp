// The reflection zeros by a fall and a rise of |S11| (and of
// |S22|) by a fixed step, which noise far below the step does not make.
#include "fit/passband.hpp"

#include <algorithm>
#include <cstddef>

#include "design/passband.hpp"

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
    std::vector<double> power(std::min(freq_hz.size(), s21.size()));
    for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(s21[k]);
    const design::sampled_passband band = design::half_power_band(freq_hz, power);
    if (!band.found) return p;
    p.low_hz = band.low;
    p.high_hz = band.high;
    p.open_below = band.open_below;
    p.open_above = band.open_above;
    const std::size_t first = band.first, last = band.last;
    p.reflection_zeros = std::min(dips(s11, first, last), dips(s22, first, last));
    return p;
}

std::string reflection_zeros_text(int count) {
    return std::to_string(count) + (count == 1 ? " reflection zero" : " reflection zeros");
}

}  // namespace brantover::fit
