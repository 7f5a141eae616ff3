// Loss, match, phase and delay of each Touchstone point.
#include "plot/touchstone_trace.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace brantover::plot {

double unwrapped_phase::next(double angle) {
    if (!started) {
        started = true;
        value = angle;
    } else {
        const double step = angle - last_angle;
        value += step - 360.0 * std::round(step / 360.0);
    }
    last_angle = angle;
    return value;
}

double angle_of(std::complex<double> s) {
    if (!std::isfinite(s.real()) || !std::isfinite(s.imag()) || s == 0.0) return NAN;
    return std::arg(s) * 180.0 / std::numbers::pi;
}

namespace {

// 20 log10 |s|; minus infinity for zero.
double db(std::complex<double> s) { return 20.0 * std::log10(std::abs(s)); }

}  // namespace

touchstone_trace::touchstone_trace(long aperture, std::function<void(const trace_row&)> to)
    : aperture_(std::clamp(aperture, 1L, most_aperture)),
      to_(std::move(to)),
      ring_(std::size_t(2 * aperture_ + 1)) {}

void touchstone_trace::add(const tools::s_parameters& s) {
    held h;
    h.hz = s.frequency;
    h.row.frequency = s.frequency / 1e6;
    const double g = std::abs(s.s11);
    h.row.return_loss = db(s.s11);
    h.row.vswr = g < 1.0 ? (1.0 + g) / (1.0 - g) : std::numeric_limits<double>::infinity();
    h.row.loss = db(s.s21);
    const double angle = angle_of(s.s21);
    h.phase_known = !std::isnan(angle);
    h.row.phase = h.phase_known ? unwrap_.next(angle) : std::nan("");
    h.row.delay = NAN;
    if (h.phase_known) {
        if (phase_jumps(last_phase_, h.row.phase)) ++jumps_;
        last_phase_ = h.row.phase;
    }
    h.jumps = jumps_;
    ring_[std::size_t(added_ % long(ring_.size()))] = h;
    ++added_;
    // The point `aperture` back now has its whole aperture.
    if (added_ - 1 - aperture_ >= 0) hand_on(added_ - 1 - aperture_);
}

void touchstone_trace::finish() {
    for (long k = handed_; k < added_; ++k) hand_on(k);
}

void touchstone_trace::hand_on(long index) {
    const long size = long(ring_.size());
    const auto at = [&](long k) -> const held& { return ring_[std::size_t(k % size)]; };
    const long first = std::max(index - aperture_, std::max(0L, added_ - size));
    const long last = std::min(index + aperture_, added_ - 1);
    trace_row row = at(index).row;
    const held &a = at(first), &b = at(last);
    if (last > first && a.phase_known && b.phase_known && b.hz > a.hz && a.jumps == b.jumps)
        row.delay = -(b.row.phase - a.row.phase) / 360.0 / (b.hz - a.hz) * 1e9;
    to_(row);
    handed_ = index + 1;
}

}  // namespace brantover::plot
