// The scan runs over a grid fine enough that the two-way phase at the
// highest frequency turns by a quarter radian from one length to the next
// (at 1 GHz, steps of 6 mm); each frequency's phasor is stepped by
// multiplication.
#include "fit/line_search.hpp"

#include <algorithm>
#include <cmath>

#include "fit/model.hpp"

namespace brantover::fit {

std::vector<double> line_candidates(const std::vector<std::complex<double>>& model,
                                    const std::vector<std::complex<double>>& measured,
                                    const std::vector<double>& freq_hz, double longest_mm,
                                    int how_many) {
    if (freq_hz.empty()) return {0.0};
    const double top = *std::max_element(freq_hz.begin(), freq_hz.end());
    const double step = 0.25 / (2.0 * beta_per_mm(top));
    // Bounded work: at the highest frequencies the lengths looked for are
    // the shorter.
    constexpr double most_steps = 100000.0;
    longest_mm = std::min(longest_mm, 0.5 * (most_steps - 1.0) * step);
    const std::size_t steps = std::size_t(std::ceil(2.0 * longest_mm / step)) + 1;
    std::vector<double> score(steps, 0.0);
    for (std::size_t k = 0; k < freq_hz.size(); ++k) {
        const double two_beta = 2.0 * beta_per_mm(freq_hz[k]);
        const std::complex<double> turn = std::polar(1.0, -two_beta * step);
        std::complex<double> z =
            std::conj(measured[k]) * model[k] * std::polar(1.0, two_beta * longest_mm);
        for (std::size_t s = 0; s < steps; ++s) {
            score[s] += z.real();
            z *= turn;
        }
    }
    std::vector<std::size_t> peaks;
    for (std::size_t s = 0; s < steps; ++s) {
        const bool left = s == 0 || score[s] >= score[s - 1];
        const bool right = s + 1 == steps || score[s] > score[s + 1];
        if (left && right) peaks.push_back(s);
    }
    std::sort(peaks.begin(), peaks.end(),
              [&](std::size_t a, std::size_t b) { return score[a] > score[b]; });
    if (peaks.size() > std::size_t(how_many)) peaks.resize(std::size_t(how_many));
    std::vector<double> lengths;
    for (const std::size_t s : peaks) lengths.push_back(-longest_mm + double(s) * step);
    return lengths;
}

}  // namespace brantover::fit
