// Lines through every face the model has, and the cells of the rules
// between them (endfield's graded lines).
#include "fullwave/mesh.hpp"

#include <algorithm>
#include <cmath>

#include "crosssection/cross_section.hpp"
#include "endfield/graded_lines.hpp"
#include "endfield/grid_laplace.hpp"
#include "endfield/staircase.hpp"
#include "realize/physics.hpp"

namespace brantover::fullwave {

namespace {

using endfield::feature;

// A round tap wire is drawn as the square of the same capacitance, whose
// faces can lie on mesh lines: a square of side s holds the charge of a
// round wire of diameter 1.1804 s.
constexpr double square_per_round = 1.0 / 1.1804;

bool round_rods(const realize::realization& r) {
    return r.options.rods == crosssection::rod_shape::round;
}

void lay_across(const realize::realization& r, fdtd_mesh& m, double largest);

// A round rod on a rectilinear mesh is the staircase of the mesh nodes
// inside it, thinner than the rod: its lines' capacitance falls, their
// impedance rises, and the resonators tune low. Each rod is drawn with the
// diameter whose staircase holds the rod's own capacitance (the Maxwell
// diagonal of the cross-section), found by the same finite differences as
// the solver's at rest, on the mesh's own lines.
void compensate_staircase(const realize::realization& r, fdtd_mesh& m, double largest) {
    std::vector<double> own;
    for (int k = 0; k < r.n; ++k) own.push_back(r.capacitance[std::size_t(k)][std::size_t(k)]);
    m.drawn_size = endfield::matched_diameters(
        [&](const std::vector<double>& drawn) {
            m.drawn_size = drawn;
            lay_across(r, m, largest);
            return staircase_capacitance(r, m);
        },
        own, m.drawn_size, 2e-4);
    lay_across(r, m, largest);
}

// The lines across the row (x) and between the covers (y) for the rods as
// drawn: each rod's sides and centre on lines, the rods finely, the ports'
// cells at the side walls, the tap wires at mid-height.
void lay_across(const realize::realization& r, fdtd_mesh& m, double largest) {
    const mesh_rules& rules = m.rules;
    const double W = r.housing_width, b = r.housing_height;
    std::vector<double> fixed_x{m.port_length, W - m.port_length};
    std::vector<feature> along_x{{0.0, m.port_length, m.port_length},
                                 {W - m.port_length, W, m.port_length}};
    double thickest = 0.0;
    for (int i = 0; i < r.n; ++i) {
        const auto at = std::size_t(i);
        const double x = r.rod_x[at], half = m.drawn_size[at] / 2.0;
        thickest = std::max(thickest, m.drawn_size[at]);
        fixed_x.insert(fixed_x.end(), {x - half, x, x + half});
        along_x.push_back({x - half, x + half, 2.0 * half / rules.rod_cells});
    }
    m.x = endfield::graded_lines(0.0, W, fixed_x, along_x, largest, rules.growth);

    // A band as high as the thickest rod (a bar's thickness) and the wires.
    const double band = round_rods(r) ? thickest : r.bar_thickness;
    double thinnest = *std::min_element(m.drawn_size.begin(), m.drawn_size.end());
    if (!round_rods(r)) thinnest = std::min(thinnest, band);
    const double rod_cell = thinnest / rules.rod_cells, wire_cell = m.wire_side / 2.0;
    std::vector<double> fixed_y{b / 2.0, b / 2.0 - band / 2.0, b / 2.0 + band / 2.0,
                                b / 2.0 - m.wire_side / 2.0, b / 2.0 + m.wire_side / 2.0};
    std::vector<feature> along_y{
        {b / 2.0 - band / 2.0, b / 2.0 + band / 2.0, rod_cell},
        {b / 2.0 - m.wire_side / 2.0, b / 2.0 + m.wire_side / 2.0, wire_cell}};
    m.y = endfield::graded_lines(0.0, b, fixed_y, along_y, largest, rules.growth);
}

}  // namespace

std::vector<double> staircase_capacitance(const realize::realization& r, const fdtd_mesh& m) {
    const endfield::grid g{m.x, m.y, {0.0}};
    const double b = r.housing_height;
    // The rod as drawn: a hair wider than its size.
    const auto inside = [&](int k, double x, double y) {
        const double size = m.drawn_size[std::size_t(k)];
        return crosssection::in_rod(crosssection::rod_shape::round, size, 0.0,
                                    x - r.rod_x[std::size_t(k)], y - b / 2.0,
                                    drawn_margin * size / 2.0);
    };
    // A node is of rod k's metal when it is inside the rod, or when an edge
    // from it has its middle inside: the solver makes an edge metal by its
    // middle, and a metal edge holds both its nodes at one potential.
    const auto of_rod = [&](int k, std::size_t i, std::size_t j) {
        const double x = g.x[i], y = g.y[j];
        if (inside(k, x, y)) return true;
        if (i > 0 && inside(k, (x + g.x[i - 1]) / 2.0, y)) return true;
        if (i + 1 < g.x.size() && inside(k, (x + g.x[i + 1]) / 2.0, y)) return true;
        if (j > 0 && inside(k, x, (y + g.y[j - 1]) / 2.0)) return true;
        return j + 1 < g.y.size() && inside(k, x, (y + g.y[j + 1]) / 2.0);
    };
    std::vector<int> owner(g.nodes(), -1);
    std::vector<bool> held(g.nodes(), false);
    for (std::size_t j = 0; j < g.y.size(); ++j)
        for (std::size_t i = 0; i < g.x.size(); ++i)
            for (int k = 0; k < r.n; ++k)
                if (of_rod(k, i, j)) {
                    owner[g.node(i, j, 0)] = k;
                    held[g.node(i, j, 0)] = true;
                    break;
                }
    const endfield::laplace_system section(g, {true, true, true, true, true, true}, held);
    std::vector<double> c(std::size_t(r.n), 0.0);
    for (int k = 0; k < r.n; ++k) {
        std::vector<double> v(g.nodes(), 0.0);
        for (std::size_t node = 0; node < g.nodes(); ++node)
            if (owner[node] == k) v[node] = 1.0;
        const std::vector<double> q = section.charges(v, 1e-10);
        for (std::size_t node = 0; node < g.nodes(); ++node)
            if (owner[node] == k) c[std::size_t(k)] += q[node];
    }
    return c;
}

mesh_rules rules_of(mesh_level level) {
    switch (level) {
        case mesh_level::coarse: return {8, 4, 20, 1.5};
        case mesh_level::normal: return {12, 6, 30, 1.4};
        case mesh_level::fine: return {32, 8, 40, 1.3};
    }
    return {8, 6, 30, 1.4};
}

const char* level_name(mesh_level level) {
    switch (level) {
        case mesh_level::coarse: return "coarse";
        case mesh_level::normal: return "normal";
        case mesh_level::fine: return "fine";
    }
    return "normal";
}

bool level_from_name(const std::string& name, mesh_level& level) {
    for (const mesh_level l : {mesh_level::coarse, mesh_level::normal, mesh_level::fine})
        if (name == level_name(l)) {
            level = l;
            return true;
        }
    return false;
}

fdtd_mesh mesh_for(const realize::realization& r, double f_high, mesh_level level) {
    fdtd_mesh m = mesh_by(r, f_high, rules_of(level));
    m.level = level;
    return m;
}

fdtd_mesh mesh_by(const realize::realization& r, double f_high, const mesh_rules& rules) {
    fdtd_mesh m;
    m.rules = rules;
    const double L = r.housing_length;
    const double l = r.rod_length, gap = L - l;
    const double largest = light_speed / (f_high * 1e6) * 1e3 / rules.wavelength_cells;
    const bool round = round_rods(r);

    // A bar's cells are counted across the less of its width and thickness.
    double thinnest = *std::min_element(r.rod_size.begin(), r.rod_size.end());
    const double thickest = *std::max_element(r.rod_size.begin(), r.rod_size.end());
    if (!round && r.bar_thickness > 0.0) thinnest = std::min(thinnest, r.bar_thickness);
    const double rod_cell = thinnest / rules.rod_cells;
    const double gap_cell = std::min(rod_cell, gap / rules.gap_cells);
    m.wire_side = r.tap_wire_diameter * square_per_round;
    m.port_length = std::min({1.0, rod_cell, m.wire_side});

    m.drawn_size = r.rod_size;
    lay_across(r, m, largest);
    if (round) compensate_staircase(r, m, largest);

    // Along the rods: the gaps and the open ends' rims, the tap wires.
    std::vector<double> fixed_z;
    std::vector<feature> along_z;
    bool near_end = false, far_end = false;
    for (const int e : r.rod_short_end) (e == 0 ? near_end : far_end) = true;
    if (near_end) {  // open ends at z = l, facing the wall z = L
        fixed_z.push_back(l);
        along_z.push_back({l - thickest / 2.0, L, gap_cell});
    }
    if (far_end) {  // open ends at z = L - l, facing z = 0
        fixed_z.push_back(gap);
        along_z.push_back({0.0, gap + thickest / 2.0, gap_cell});
    }
    const double wire_cell = m.wire_side / 2.0;
    const std::array<int, 2> tapped{0, r.n - 1};
    for (std::size_t k = 0; k < 2; ++k) {
        const int rod = tapped[k];
        const double h = r.tap_height[k];
        m.tap_z[k] = r.rod_short_end[std::size_t(rod)] == 0 ? h : L - h;
        const double z = m.tap_z[k];
        fixed_z.insert(fixed_z.end(), {z - m.wire_side / 2.0, z, z + m.wire_side / 2.0});
        along_z.push_back({z - m.wire_side / 2.0, z + m.wire_side / 2.0, wire_cell});
    }
    m.z = endfield::graded_lines(0.0, L, fixed_z, along_z, largest, rules.growth);
    return m;
}

}  // namespace brantover::fullwave
