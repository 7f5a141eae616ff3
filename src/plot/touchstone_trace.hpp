// The quantities of a report taken from the S-parameters of a Touchstone
// file, point by point as the file is read: loss from |S21|, VSWR and return
// loss from |S11|, phase of S21 unwrapped, and time delay from the slope of
// that phase.
//
// Time delay is -dphi21/domega. It is taken as the difference quotient of the
// unwrapped phase between the points `aperture` before and after each point
// (at the ends of the file, as far as the file goes), which is the only
// smoothing: with aperture 1 the delay of each point comes from its two
// neighbours. A measured phase carries noise, and the difference of two
// noisy phases a small step apart is noisier still: a wider aperture trades
// the detail of the delay for less noise, as a network analyser's smoothing
// aperture does.
#pragma once

#include <complex>
#include <functional>
#include <vector>

#include "tools/s_parameters.hpp"

namespace brantover::plot {

// Through a passband the phase falls with frequency (its delay is positive),
// and near a band edge a coarse sweep sees it fall by more than a quarter
// turn from one point to the next. A rise of more than a quarter turn is no
// such thing: it is the jump at transmission zeros (the bandstop phase's
// n x 180 degrees at Fo) or a step the points cannot follow. A phase curve is
// broken there, and no time delay is taken across it.
inline constexpr double largest_phase_rise = 90.0;

// Whether the phase cannot be followed from `before` to `after` (degrees).
inline bool phase_jumps(double before, double after) { return after - before > largest_phase_rise; }

// The widest aperture, in points either side: the points of an aperture are
// held while the delay of its middle waits for them.
inline constexpr long most_aperture = 1000;

// One point of a Touchstone file in the report's units. A quantity the file
// cannot give (S21 of a one-port, the dB of a zero) is NaN.
struct trace_row {
    double frequency = 0.0;    // MHz
    double loss = 0.0;         // dB, 20 log10 |S21|: zero or negative for a passive network
    double vswr = 0.0;         // (1 + |S11|) / (1 - |S11|); infinite from |S11| = 1 on
    double return_loss = 0.0;  // dB, 20 log10 |S11|, negative as the report prints it
    double delay = 0.0;        // ns
    double phase = 0.0;        // degrees, S21 unwrapped from the file's first point
};

// Unwraps angles in degrees: each step from the last angle is taken as the
// change of at most half a turn.
struct unwrapped_phase {
    bool started = false;
    double last_angle = 0.0;  // as given
    double value = 0.0;       // unwrapped

    double next(double angle);
};

// Angle of S21 in degrees; NaN where it has none (S21 zero or not finite).
double angle_of(std::complex<double> s);

// Turns points into rows, in order; the row of a point is handed on once the
// points of its aperture are in.
class touchstone_trace {
  public:
    touchstone_trace(long aperture, std::function<void(const trace_row&)> to);
    void add(const tools::s_parameters& s);
    // After the last point.
    void finish();

  private:
    struct held {
        trace_row row;
        double hz;
        bool phase_known;
        long jumps;  // of the phase (phase_jumps) from the first point to this one
    };
    void hand_on(long index);
    long aperture_;
    std::function<void(const trace_row&)> to_;
    unwrapped_phase unwrap_;
    std::vector<held> ring_;  // the last 2 aperture + 1 points, by index modulo its size
    long added_ = 0, handed_ = 0;
    long jumps_ = 0;
    double last_phase_ = NAN;
};

}  // namespace brantover::plot
