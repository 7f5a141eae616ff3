// Touchstone files of networks whose quantities are known in closed form,
// for the tests of brantover-plot's overlays.
#pragma once

#include <charconv>
#include <complex>
#include <functional>
#include <numbers>
#include <string>

namespace brantover::plot::testing {

using cplx = std::complex<double>;

inline std::string real_text(double v) {
    char buffer[40];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// A two-port at `points` frequencies from `from` to `to` MHz, written as real
// and imaginary parts in MHz; `s11` and `s21` of the frequency in MHz, the
// network reciprocal and symmetric.
inline std::string two_port(double from, double to, int points,
                            const std::function<cplx(double)>& s11,
                            const std::function<cplx(double)>& s21) {
    std::string s = "! a network for the tests\n# MHZ S RI R 50\n";
    for (int k = 0; k < points; ++k) {
        const double f = points == 1 ? from : from + (to - from) * k / (points - 1);
        const cplx a = s11(f), b = s21(f);
        s += real_text(f);
        for (const cplx v : {a, b, b, a})
            s += " " + real_text(v.real()) + " " + real_text(v.imag());
        s += "\n";
    }
    return s;
}

// A matched line of `delay_ns` nanoseconds behind a reflection of 0.2 (VSWR
// 1.5, return loss -13.98 dB): S21 = 0.9 exp(-j 2 pi f tau) turns once every
// 1 / tau, its time delay is tau everywhere.
inline std::string delay_line(double delay_ns, double from, double to, int points) {
    return two_port(
        from, to, points, [](double) { return cplx(0.2, 0.0); },
        [delay_ns](double f) {
            return std::polar(0.9, -2.0 * std::numbers::pi * f * 1e6 * delay_ns * 1e-9);
        });
}

}  // namespace brantover::plot::testing
