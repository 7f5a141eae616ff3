// A bandpass response's passband: where |S21|^2 is at least half its
// highest, between its 3 dB edges. Its centre is their geometric mean, where
// f / Fo - Fo / f (the axis on which a TEM filter's response is symmetric)
// is zero.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace brantover::design {

// The 3 dB level of a response whose |S21|^2 is at most `highest_power`.
inline double half_power(double highest_power) { return 0.5 * highest_power; }

inline double passband_centre(double low, double high) { return std::sqrt(low * high); }

// The passband of |S21|^2 sampled at rising frequencies.
struct sampled_passband {
    bool found = false;    // false when no point has a positive finite |S21|^2
    double highest = 0.0;  // the highest |S21|^2
    // The outermost crossings of half the highest, interpolated linearly in
    // |S21|^2 between the points either side; where the passband runs past
    // the first or the last point, that point, and it is open there.
    double low = 0.0, high = 0.0;
    bool open_below = false, open_above = false;
    std::size_t first = 0, last = 0;  // the outermost points in it
    double centre() const { return passband_centre(low, high); }
};

sampled_passband half_power_band(const std::vector<double>& freq, const std::vector<double>& power);

// The same passband of points that stream past twice, in memory that does
// not grow with them (a measured file of any length): every point to
// see_highest, then every point again, in the same order, to see_edges.
class streamed_passband {
  public:
    void see_highest(double freq, double power);
    void see_edges(double freq, double power);
    sampled_passband result() const;

  private:
    sampled_passband p_;
    std::size_t seen_ = 0;  // of the second pass
    double last_freq_ = 0.0, last_power_ = 0.0;
    bool in_ = false;  // the last point seen is in the passband
};

}  // namespace brantover::design
