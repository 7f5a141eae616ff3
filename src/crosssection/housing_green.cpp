// The housing's Green's function: the covers in closed form, the side walls
// by images.
#include "crosssection/housing_green.hpp"

#include <cmath>
#include <numbers>

namespace brantover::crosssection {

namespace {

constexpr double pi = std::numbers::pi;

double sin_half_squared(double angle) {
    const double s = std::sin(0.5 * angle);
    return s * s;
}

}  // namespace

// Images farther than 11.5 b change the potential by less than
// exp(-11.5 pi) = 2e-16 of a nearby charge's.
housing_green::housing_green(double width, double height)
    : width_(width), height_(height), a_(pi / height), reach_(11.5 * height) {}

template <class F>
void housing_green::for_images(double x, double xs, F&& f) const {
    const double period = 2.0 * width_;
    // The charge repeated at xs + 2mW, its mirror -xs + 2mW with the
    // opposite sign.
    for (const auto& [at, sign] : {std::pair{xs, 1.0}, std::pair{-xs, -1.0}}) {
        const long first = long(std::ceil((x - at - reach_) / period));
        const long last = long(std::floor((x - at + reach_) / period));
        for (long m = first; m <= last; ++m) f(x - (at + double(m) * period), sign);
    }
}

// With E = exp(-a |dx|): |1 - E exp(-j a s)|^2 = (1 - E)^2 + 4 E sin^2(a s / 2),
// s = y + ys for the image in the covers, s = y - ys for the charge; written so
// that no difference of nearly equal numbers is taken. Every term of the
// strip's potential, its slope and its wall charges is this one distance.
double housing_green::strip(double dx, double y, double ys) const {
    const strip_span t = span(dx);
    return std::log(distance(t, y + ys) / distance(t, y - ys)) / (4.0 * pi);
}

double housing_green::strip_regular(double dx, double y, double ys) const {
    const strip_span t = span(dx);
    const double dist2 = dx * dx + (y - ys) * (y - ys);
    // The distance over dist2 tends to a^2 where the points meet.
    const double den_over = dist2 > 0.0 ? distance(t, y - ys) / dist2 : a_ * a_;
    return std::log(distance(t, y + ys) / den_over) / (4.0 * pi);
}

// d/d(dx) of ln(distance): 2 a E (1 - E - 2 sin^2(a s / 2)) / distance.
double housing_green::strip_slope(double dx, double y, double ys) const {
    const strip_span t = span(dx);
    const auto log_slope = [&](double s) {
        return 2.0 * a_ * t.e * (t.one_less - 2.0 * sin_half_squared(a_ * s)) / distance(t, s);
    };
    const double slope = (log_slope(y + ys) - log_slope(y - ys)) / (4.0 * pi);
    return dx >= 0.0 ? slope : -slope;
}

double housing_green::potential(point z, point zs) const {
    double g = 0.0;
    for_images(z.real(), zs.real(),
               [&](double dx, double sign) { g += sign * strip(dx, z.imag(), zs.imag()); });
    return g;
}

double housing_green::regular(point z, point zs) const {
    const double direct = z.real() - zs.real();
    // The charge itself is the singular term, taken with its logarithm even
    // where it is beyond the images' reach; the images are smooth.
    double g = strip_regular(direct, z.imag(), zs.imag());
    for_images(z.real(), zs.real(), [&](double dx, double sign) {
        if (!(sign > 0.0 && dx == direct)) g += sign * strip(dx, z.imag(), zs.imag());
    });
    return g;
}

// Cover y = 0: sigma = -dphi/dy = -a E sin(a ys) / (pi P), P the distance
// with s = ys.
double housing_green::cover_charge(double x, point zs) const {
    const double ys = zs.imag();
    const double s = std::sin(a_ * ys);
    double sigma = 0.0;
    for_images(x, zs.real(), [&](double dx, double sign) {
        const strip_span t = span(dx);
        sigma -= sign * a_ * t.e * s / (pi * distance(t, ys));
    });
    return sigma;
}

// Side walls: sigma = -dphi/dx at x = 0, +dphi/dx at x = W.
double housing_green::side_charge(double y, point zs, bool right) const {
    const double x = right ? width_ : 0.0;
    double slope = 0.0;
    for_images(x, zs.real(),
               [&](double dx, double sign) { slope += sign * strip_slope(dx, y, zs.imag()); });
    return right ? slope : -slope;
}

}  // namespace brantover::crosssection
