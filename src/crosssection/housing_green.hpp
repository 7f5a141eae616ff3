// The potential of a line charge inside the closed rectangular housing
// 0 <= x <= W, 0 <= y <= b, all four walls at zero potential.
//
// Between the two covers y = 0 and y = b alone the potential has a closed
// form (the map w = exp(pi z / b) opens the strip onto a half-plane); the
// side walls x = 0 and x = W are then met by images mirrored in x, of which
// only the few within a dozen heights count: a strip's potential dies out as
// exp(-pi |x - x'| / b).
//
// Units: a charge per unit length of eps0 coulomb gives the potential in
// volt; the charge densities on the walls are per unit length of wall.
#pragma once

#include <cmath>
#include <complex>

namespace brantover::crosssection {

using point = std::complex<double>;  // x + j y

class housing_green {
  public:
    housing_green(double width, double height);

    // Potential at z of a unit line charge at zs.
    double potential(point z, point zs) const;

    // The same plus ln|z - zs| / (2 pi): smooth where z meets zs, whose
    // limit it has at z == zs.
    double regular(point z, point zs) const;

    // Surface charge on the wall (into the housing) at x on the cover y = 0,
    // and at y on the side wall x = 0 (left) or x = W, of a unit line
    // charge at zs. The cover y = b is the cover y = 0 of the charge
    // mirrored in y = b / 2.
    double cover_charge(double x, point zs) const;
    double side_charge(double y, point zs, bool right) const;

    double width() const { return width_; }
    double height() const { return height_; }

  private:
    // E = exp(-a |dx|) and 1 - E at a horizontal distance dx from a charge.
    struct strip_span {
        double e, one_less;
    };
    strip_span span(double dx) const {
        return {std::exp(-a_ * std::fabs(dx)), -std::expm1(-a_ * std::fabs(dx))};
    }
    // |1 - E exp(-j a s)|^2, the squared distance in the map that opens the
    // strip: s = y - ys for the charge, y + ys for its image in the covers.
    // Both are the kernel's innermost steps, defined here to be inlined.
    double distance(strip_span t, double s) const {
        const double half = std::sin(0.5 * (a_ * s));
        return t.one_less * t.one_less + 4.0 * t.e * (half * half);
    }

    // Between the covers alone: potential of a unit charge at (0, ys) seen
    // at (dx, y), and that potential plus ln|(dx, y - ys)| / (2 pi).
    double strip(double dx, double y, double ys) const;
    double strip_regular(double dx, double y, double ys) const;
    // d/d(dx) of strip().
    double strip_slope(double dx, double y, double ys) const;

    // Calls f(dx, sign) for the charge at xs and every image of it in the
    // side walls that is within reach of x: dx = x - x_image.
    template <class F>
    void for_images(double x, double xs, F&& f) const;

    double width_, height_, a_, reach_;
};

}  // namespace brantover::crosssection
