// Defaults and ranges of the realization's options.
#include "realize/realize_options.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "realize/physics.hpp"

namespace brantover::realize {

namespace {

std::string number(double v) {
    std::ostringstream s;
    s.precision(6);
    s << v;
    return s.str();
}

// Three significant digits: a dimension one can write on a drawing.
double drawing_value(double v) {
    const double scale = std::pow(10.0, std::floor(std::log10(v)) - 2.0);
    return std::round(v / scale) * scale;
}

// Three significant digits, no less than v: a least value one can give.
double least_value(double v) {
    const double scale = std::pow(10.0, std::floor(std::log10(v)) - 2.0);
    return std::ceil(v / scale) * scale;
}

}  // namespace

double metal_conductivity(metal m) {
    switch (m) {
        case metal::copper: return 5.813e7;
        case metal::silver: return 6.173e7;
        case metal::aluminium: return 3.816e7;
        case metal::brass: return 2.564e7;
    }
    return 5.813e7;
}

double default_tap_wire(double housing_height) {
    return std::clamp(sma_pin_diameter, drawing_value(housing_height / 40.0),
                      drawing_value(housing_height / 5.0));
}

const char* metal_name(metal m) {
    switch (m) {
        case metal::copper: return "copper";
        case metal::silver: return "silver";
        case metal::aluminium: return "aluminium";
        case metal::brass: return "brass";
    }
    return "";
}

const char* kind_name(realization_kind k) {
    return k == realization_kind::combline ? "combline" : "interdigital";
}

bool check_options(const realize_options& o, failure& error) {
    const auto positive = [&](const std::optional<double>& v, setting option) {
        if (!v || (std::isfinite(*v) && *v > 0.0)) return true;
        error = failure() + option + " must be a positive length in mm, not " + number(*v);
        return false;
    };
    if (!positive(o.housing_height, setting::housing_height) ||
        !positive(o.bar_thickness, setting::bar_thickness) ||
        !positive(o.tap_wire_diameter, setting::tap_wire_diameter))
        return false;
    if (o.conductivity &&
        !(*o.conductivity >= least_conductivity && *o.conductivity <= most_conductivity)) {
        error = failure() + setting::conductivity +
                " must be from 1e6 S/m (below stainless steel) to 1e8 S/m (above silver), not " +
                number(*o.conductivity);
        return false;
    }
    // Interdigital resonators are a quarter wavelength whatever theta0 says.
    if (o.kind == realization_kind::combline && !(o.theta0 >= 20.0 && o.theta0 <= 75.0)) {
        error =
            failure() + setting::theta0 + " must be from 20 to 75 degrees, not " + number(o.theta0);
        return false;
    }
    if (!(o.line_impedance >= 20.0 && o.line_impedance <= 150.0)) {
        error = failure() + setting::line_impedance + " must be from 20 to 150 ohm, not " +
                number(o.line_impedance);
        return false;
    }
    return true;
}

bool resolve_options(const realize_options& o, double f0_mhz, resolved_options& r, failure& error) {
    if (!check_options(o, error)) return false;
    const double wavelength = light_speed / (f0_mhz * 1e6) * 1e3;  // mm
    r.kind = o.kind;
    r.rods = o.rods;
    // Covers a twelfth of a wavelength apart: high unloaded Q, and the
    // housing's own modes far above the passband.
    r.housing_height = o.housing_height ? *o.housing_height : drawing_value(wavelength / 12.0);
    if (r.housing_height >= wavelength / 4.0) {
        error = failure() + setting::housing_height + " " + number(r.housing_height) +
                " mm is a quarter wavelength or more at Fo; the rods need a lower housing";
        return false;
    }
    // The ends' fields are solved on grids graded down to the tap wire and
    // a bar's thickness: a thousandth of the housing height keeps them to
    // a few hundred thousand nodes.
    const double thinnest = r.housing_height / 1000.0;
    r.bar_thickness = 0.0;
    if (o.rods == crosssection::rod_shape::bar) {
        r.bar_thickness =
            o.bar_thickness ? *o.bar_thickness : drawing_value(r.housing_height / 5.0);
        if (r.bar_thickness >= r.housing_height) {
            error = failure() + setting::bar_thickness + " " + number(r.bar_thickness) +
                    " mm does not fit in the housing height of " + number(r.housing_height) + " mm";
            return false;
        }
        if (r.bar_thickness < thinnest) {
            error = failure() + setting::bar_thickness + " " + number(r.bar_thickness) +
                    " mm is under a thousandth of the housing height of " +
                    number(r.housing_height) + " mm; the bars need at least " + number(thinnest) +
                    " mm";
            return false;
        }
    }
    // Interdigital resonators are a quarter wavelength.
    r.theta0 = o.kind == realization_kind::combline ? o.theta0 : 90.0;
    r.line_impedance = o.line_impedance;
    r.conductivity = o.conductivity ? *o.conductivity : metal_conductivity(o.material);
    // The loss is that of surface currents a skin depth deep, which holds
    // where the skin depth is far below the rods (some a third of the
    // housing height): below that the Q and the response with loss mean
    // nothing.
    const double depth = skin_depth(f0_mhz * 1e6, r.conductivity) * 1e3;  // mm
    if (r.housing_height < 50.0 * depth) {
        error = failure() + setting::housing_height + " " + number(r.housing_height) +
                " mm is under 50 skin depths of the metal at Fo (" + number(drawing_value(depth)) +
                " mm); the conductor loss needs a housing of at least " +
                number(least_value(50.0 * depth)) + " mm (or a better conductor)";
        return false;
    }
    r.tap_wire_diameter =
        o.tap_wire_diameter ? *o.tap_wire_diameter : default_tap_wire(r.housing_height);
    if (r.tap_wire_diameter >= r.housing_height / 2.0) {
        error = failure() + setting::tap_wire_diameter + " " + number(r.tap_wire_diameter) +
                " mm is half the housing height or more; the taps need a thinner wire";
        return false;
    }
    if (r.tap_wire_diameter < thinnest) {
        error = failure() + setting::tap_wire_diameter + " " + number(r.tap_wire_diameter) +
                " mm is under a thousandth of the housing height of " + number(r.housing_height) +
                " mm; the taps need a wire of at least " + number(thinnest) + " mm (or a lower " +
                setting::housing_height + ")";
        return false;
    }
    r.correction = o.correction;
    return true;
}

}  // namespace brantover::realize
