// The loop and the two lines on one graded grid around the junction: x from
// the side wall to a housing height beyond the rod, y from the cover to the
// plane y = b/2, z from the wall the rod is shorted to (or three housing
// heights below the wire) up to a housing height beyond the wire (or the
// other wall).
#include "endfield/tap_junction.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "endfield/graded_lines.hpp"
#include "endfield/grid_laplace.hpp"

namespace brantover::endfield {

namespace {

constexpr double solve_tolerance = 1e-6;
constexpr double grading = 1.25;

// L / mu0 of 1 A round the loop: the field's energy, 1/2 L I^2, over both
// halves; the lower half's is mu0 / 2 times the sum of its held potentials
// times their fluxes.
double loop_energy(const grid& g, const std::vector<bool>& metal,
                   const std::vector<double>& held_at) {
    std::vector<bool> held(g.nodes(), false);
    for (std::size_t n = 0; n < g.nodes(); ++n) held[n] = !metal[n] && !std::isnan(held_at[n]);
    // Every face is one the flux does not cross: the walls and covers are
    // metal, the far faces cut where the field has died away.
    const laplace_system field(g, {false, false, false, false, false, false}, held, metal);
    const std::vector<double> q = field.charges(held_at, solve_tolerance);
    double sum = 0.0;
    for (std::size_t n = 0; n < g.nodes(); ++n)
        if (held[n]) sum += held_at[n] * q[n];
    return 2.0 * sum;
}

// L / mu0 per unit length of a line across the lines `across` (and `y` up
// to the plane y = b/2), its metal where `metal_at(u, y)`, the current
// returning either side of `split`.
template <class Metal>
double line_energy(const std::vector<double>& across, const std::vector<double>& y, double split,
                   Metal metal_at) {
    const grid section{across, y, {0.0}};
    std::vector<bool> metal(section.nodes(), false);
    std::vector<double> held_at(section.nodes(), NAN);
    for (std::size_t j = 0; j < y.size(); ++j)
        for (std::size_t i = 0; i < across.size(); ++i) {
            const std::size_t n = section.node(i, j, 0);
            metal[n] = metal_at(across[i], y[j]);
            if (j + 1 == y.size()) held_at[n] = across[i] < split ? 0.25 : -0.25;
        }
    return loop_energy(section, metal, held_at);
}

// Whether a point lies in the rod or the wire.
struct junction_metal {
    const tap_junction& t;
    bool in_rod(double x, double y, double z) const {
        return z <= t.rod_length &&
               crosssection::in_rod(t.shape, t.rod_size, t.bar_thickness, x - t.rod_centre,
                                    y - 0.5 * t.height, crosssection::on_face * t.height);
    }
    // The wire, a round rod along x.
    bool in_wire(double x, double y, double z) const {
        return x <= t.rod_centre &&
               crosssection::in_rod(crosssection::rod_shape::round, t.wire_diameter, 0.0,
                                    y - 0.5 * t.height, z - t.tap,
                                    crosssection::on_face * t.height);
    }
};

}  // namespace

grid junction_grid(const tap_junction& t, double cells) {
    const double b = t.height, mid = 0.5 * b, xc = t.rod_centre, r = 0.5 * t.rod_size;
    const bool bar = t.shape == crosssection::rod_shape::bar;
    const double rod_y = bar ? 0.5 * t.bar_thickness : r;  // the rod's half height
    const double a = 0.5 * t.wire_diameter, h = t.tap;
    const auto cell_for = [&](double wire) {
        return std::min({wire / cells, 0.25 * t.rod_size, b / 8.0});
    };
    // `cells` across the wire within its radius of it: round its axis in y
    // and z all along it, and in x where it meets the rod. The rest of the
    // neighbourhood (the rod near the wire, the wire's length, the wall) is
    // the rod's and the housing's field, on their scale: it takes the cells a
    // wire of a twentieth of the housing height would give it, the same for
    // any thinner wire, so that a thin wire in a large housing adds only the
    // cells graded around itself (their number grows as the logarithm of b/d,
    // not as its cube).
    const double near = cell_for(t.wire_diameter);
    const double around = cell_for(std::max(t.wire_diameter, b / 20.0));
    const double largest = b / 6.0;
    const double top = std::min(t.housing_length, h + a + b);
    // Three housing heights below the wire the field is the rod's line alone
    // (a tap high up moves little when the grid starts there; measured:
    // docs/measured-figures.md): a tap high up a rod in a low housing needs
    // no grid below that.
    const double bottom = std::max(0.0, h - a - r - 3.0 * b);
    const double joint = xc - r;  // where the wire meets the rod

    // The neighbourhood spans the rod, or a housing height of a bar wider
    // than that: the far side of a wide bar is in the rod's own field, which
    // its line on the same grid lines holds.
    const double reach = std::min(r, 0.5 * b);
    std::vector<feature> along_x{{0.0, joint + 2.0 * reach, around}, {joint - a, joint + a, near}};
    std::vector<feature> along_y{{mid - std::max(rod_y, a), mid, around}, {mid - a, mid, near}};
    // A bar thinner than those cells: its faces and the edge the wire meets
    // at a cell of its thickness.
    if (bar && t.bar_thickness < near) {
        along_x.push_back({joint - t.bar_thickness, joint + t.bar_thickness, t.bar_thickness});
        along_y.push_back({mid - rod_y, mid, t.bar_thickness});
    }
    grid g;
    g.x = graded_lines(0.0, xc + r + b, {xc - r, xc, xc + r}, along_x, largest, grading);
    g.y = graded_lines(0.0, mid, {mid - rod_y, mid - a}, along_y, largest, grading);
    g.z = graded_lines(bottom, top, {h - a, h, h + a},
                       {{std::max(bottom, h - a - reach), std::min(top, h + a + reach), around},
                        {h - a, h + a, near}},
                       largest, grading);
    return g;
}

double junction_inductance(const tap_junction& t, double cells) {
    const double xc = t.rod_centre, r = 0.5 * t.rod_size, h = t.tap;
    const junction_metal m{t};
    const grid g = junction_grid(t, cells);
    const double bottom = g.z.front();
    const std::size_t nx = g.x.size(), ny = g.y.size(), nz = g.z.size();

    // The loop: the plane y = b/2 at +1/4 A inside it (between the side wall,
    // the end wall, the rod and the wire), -1/4 A outside.
    std::vector<bool> metal(g.nodes(), false);
    std::vector<double> held_at(g.nodes(), NAN);
    for (std::size_t k = 0; k < nz; ++k)
        for (std::size_t j = 0; j < ny; ++j)
            for (std::size_t i = 0; i < nx; ++i) {
                const std::size_t n = g.node(i, j, k);
                const double x = g.x[i], y = g.y[j], z = g.z[k];
                metal[n] = m.in_rod(x, y, z) || m.in_wire(x, y, z);
                if (j + 1 == ny) held_at[n] = x < xc && z < h ? 0.25 : -0.25;
            }
    const double loop = loop_energy(g, metal, held_at);

    // The rod's line on the grid's x and y lines, and the wire's on its z
    // and y lines, per unit length; the rod's from where the grid starts.
    const double rod_line =
        line_energy(g.x, g.y, xc, [&](double x, double y) { return m.in_rod(x, y, 0.0); });
    const double wire_line =
        line_energy(g.z, g.y, h, [&](double z, double y) { return m.in_wire(0.0, y, z); });

    return loop - rod_line * (h - bottom) - wire_line * (xc - r);
}

}  // namespace brantover::endfield
