// The end effects of a realized row of rods.
#include "realize/end_effects.hpp"

#include <cmath>
#include <numbers>
#include <sstream>

#include "crosssection/cross_section.hpp"
#include "endfield/open_end.hpp"
#include "endfield/tap_junction.hpp"
#include "realize/physics.hpp"

namespace brantover::realize {

namespace {

constexpr double pi = std::numbers::pi;

// ln(GMD / a) of a rectangle a by t carrying an even current (Grover); a
// flat strip's is ln(a) - 3/2.
double log_gmd_ratio(double a, double t) {
    if (t <= 0.0) return -1.5;
    const double p = a / t, q = t / a;
    return std::log(std::hypot(a, t) / a) - p * p / 12.0 * std::log1p(q * q) -
           q * q / 12.0 * std::log1p(p * p) + 2.0 / 3.0 * p * std::atan(q) +
           2.0 / 3.0 * q * std::atan(p) - 25.0 / 12.0;
}

// The radius of the round rod that holds the same charge as a bar a by t,
// from the bar alone in a square housing twenty times its width
// (59.95 ln(1.0787 D / d) ohm for a round rod there).
double bar_radius(double a, double t) {
    const double side = 20.0 * std::max(a, t);
    crosssection::cross_section s;
    s.width = s.height = side;
    s.shape = crosssection::rod_shape::bar;
    s.bar_thickness = t;
    s.x = {side / 2.0};
    s.size = {a};
    crosssection::solve_request r;
    r.tolerance = 1e-7;
    const double k = crosssection::solve_cross_section(s, r).capacitance(0, 0);
    return 0.5 * 1.0787 * side / std::exp(2.0 * pi / k);
}

// Per unit length, the inductance an even current over the rod's face adds
// to the same current on its surface.
double spread_inductance(const resolved_options& o, double size) {
    if (o.rods == crosssection::rod_shape::round) return mu0 / (8.0 * pi);
    const double t = o.bar_thickness * 1e-3;
    return mu0 / (2.0 * pi) * (std::log(bar_radius(size, t) / size) - log_gmd_ratio(size, t));
}

// Whether two taps' junctions are one geometry (a mirrored filter's two
// ends, equal but for the rounding of the row's coordinates).
bool same_junction(const endfield::tap_junction& a, const endfield::tap_junction& b) {
    const double eps = 1e-9 * a.height;
    const auto near = [&](double u, double v) { return std::fabs(u - v) <= eps; };
    return a.shape == b.shape && near(a.height, b.height) && near(a.rod_centre, b.rod_centre) &&
           near(a.rod_size, b.rod_size) && near(a.bar_thickness, b.bar_thickness) &&
           near(a.rod_length, b.rod_length) && near(a.housing_length, b.housing_length) &&
           near(a.tap, b.tap) && near(a.wire_diameter, b.wire_diameter);
}

std::string mm(double m) {
    std::ostringstream s;
    s.precision(4);
    s << m * 1e3;
    return s.str();
}

}  // namespace

std::array<double, 2> tap_wire_lengths(const crosssection::cross_section& s) {
    return {s.x.front() - s.size.front() / 2.0, s.width - s.x.back() - s.size.back() / 2.0};
}

bool find_end_effects(const resolved_options& o, const end_geometry& g, end_effects& e,
                      failure& error) {
    const crosssection::cross_section section = layout(o, g.row);
    const std::size_t n = section.x.size();
    const double b = section.height, gap = open_end_gap(b), housing = g.length + gap;
    end_effects found;
    found.counted = true;
    found.gap = gap;

    endfield::open_ends ends;
    ends.row = section;
    ends.rod_length = g.length;
    ends.housing_length = housing;
    ends.short_end = g.short_end;
    // A combline rod's loading capacitance tunes it and fills its gap as a
    // column; an interdigital rod's is at most a trim, small beside the
    // gap's own field, which then stays as it is (counted as a column, a
    // trim that appears on the way would jump the end's fringing).
    for (const double c : g.loading)
        ends.column.push_back(c > 0.0 && o.kind == realization_kind::combline);
    try {
        found.end_capacitance = eps0 * endfield::open_end_capacitance(ends);
    } catch (const endfield::field_not_solved& stalled) {
        error = std::string("the open ends' fringing: ") + stalled.what();
        return false;
    }

    for (std::size_t i = 0; i < n; ++i)
        found.column_inductance.push_back(gap * spread_inductance(o, section.size[i]));

    // Near each wall of an interdigital filter, the rods shorted to it alone.
    if (o.kind == realization_kind::interdigital && g.offset)
        for (int wall = 0; wall < 2; ++wall) {
            crosssection::cross_section alone = section;
            alone.x.clear();
            alone.size.clear();
            std::vector<Eigen::Index> in;
            for (std::size_t i = 0; i < n; ++i)
                if (g.short_end[i] == wall) {
                    in.push_back(Eigen::Index(i));
                    alone.x.push_back(section.x[i]);
                    alone.size.push_back(section.size[i]);
                }
            Eigen::MatrixXd& c = found.alone[std::size_t(wall)];
            c = Eigen::MatrixXd::Zero(Eigen::Index(n), Eigen::Index(n));
            if (in.empty()) continue;
            crosssection::solve_request r;
            r.tolerance = 1e-7;
            const Eigen::MatrixXd own = crosssection::solve_cross_section(alone, r).capacitance;
            for (std::size_t i = 0; i < in.size(); ++i)
                for (std::size_t k = 0; k < in.size(); ++k)
                    c(in[i], in[k]) = eps0 * own(Eigen::Index(i), Eigen::Index(k));
        }

    // The tap wires: each in the y-z cross-section of the housing it crosses.
    const double diameter = o.tap_wire_diameter * 1e-3;
    const std::array<std::size_t, 2> rods{0, n - 1};
    endfield::tap_junction junction_of_first;
    for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t rod = rods[k];
        const double z = g.short_end[rod] == 0 ? g.tap[k] : housing - g.tap[k];
        crosssection::cross_section wire;
        wire.width = housing;
        wire.height = b;
        wire.x = {z};
        wire.size = {diameter};
        std::string why;
        if (!crosssection::check_cross_section(wire, why)) {
            error = "a tap wire of " + mm(diameter) + " mm does not fit between the covers and " +
                    "end walls at the tap " + mm(g.tap[k]) + " mm up rod " +
                    std::to_string(rod + 1) + "; choose a thinner " + setting::tap_wire_diameter;
            return false;
        }
        crosssection::solve_request r;
        r.tolerance = 1e-7;
        const double k_wire = crosssection::solve_cross_section(wire, r).capacitance(0, 0);
        tap_wire& w = found.wires[k];
        w.impedance = eta0 / k_wire;
        w.length = tap_wire_lengths(section)[k];

        endfield::tap_junction at;
        at.height = b;
        at.rod_centre = k == 0 ? section.x.front() : section.width - section.x.back();
        at.rod_size = section.size[rod];
        at.shape = section.shape;
        at.bar_thickness = section.bar_thickness;
        at.rod_length = g.length;
        at.housing_length = housing;
        at.tap = g.tap[k];
        at.wire_diameter = diameter;
        // A wire at the short meets the wall and the rod's foot at once: no
        // junction of its own beside the wall's.
        if (g.tap[k] <= diameter) continue;
        // The second tap of a symmetric filter is the first's mirror image.
        if (k == 1 && same_junction(at, junction_of_first)) {
            w.junction = found.wires[0].junction;
            continue;
        }
        junction_of_first = at;
        // What the junction takes is a part of the wire's own inductance
        // (measured: docs/measured-figures.md); kept below the whole of it,
        // where a rod nearly touching its wall would leave the split between
        // wire and junction meaningless.
        const double wire_inductance = series_inductance(w, 0.0);
        double junction = 0.0;
        try {
            junction = endfield::junction_inductance(at);
        } catch (const endfield::field_not_solved& stalled) {
            error =
                "the junction of the tap on rod " + std::to_string(rod + 1) + ": " + stalled.what();
            return false;
        }
        w.junction = std::max(mu0 * junction, -0.9 * wire_inductance);
    }
    // What a full-wave model found beyond these, as found on earlier
    // dimensions: held while the dimensions move.
    const model_correction& extra = o.correction;
    if (extra.end_capacitance.rows() == found.end_capacitance.rows() &&
        extra.end_capacitance.cols() == found.end_capacitance.cols())
        found.end_capacitance += extra.end_capacitance;
    for (std::size_t k = 0; k < 2; ++k) found.wires[k].junction += extra.junction[k];
    e = found;
    return true;
}

Eigen::MatrixXd gap_inductance(const end_effects& e, const Eigen::MatrixXd& c) {
    Eigen::MatrixXd l = (e.gap * mu0 * eps0) * c.inverse();
    for (Eigen::Index i = 0; i < l.rows(); ++i) l(i, i) += e.column_inductance[std::size_t(i)];
    return l;
}

}  // namespace brantover::realize
