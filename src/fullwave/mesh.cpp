// Lines through every face the model has, and the cells of the rules
// between them (endfield's graded lines).
#include "fullwave/mesh.hpp"

#include <algorithm>
#include <cmath>

#include "endfield/graded_lines.hpp"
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

}  // namespace

mesh_rules rules_of(mesh_level level) {
    switch (level) {
        case mesh_level::coarse: return {4, 4, 20, 1.5};
        case mesh_level::normal: return {8, 6, 30, 1.4};
        case mesh_level::fine: return {16, 10, 40, 1.3};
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
    m.drawn_size = r.rod_size;
    const double W = r.housing_width, b = r.housing_height, L = r.housing_length;
    const double l = r.rod_length, gap = L - l;
    const double largest = realize::light_speed / (f_high * 1e6) * 1e3 / rules.wavelength_cells;
    const bool round = round_rods(r);
    const double t = r.bar_thickness;

    // A bar's cells are counted across the less of its width and thickness.
    double thinnest = *std::min_element(r.rod_size.begin(), r.rod_size.end());
    const double thickest = *std::max_element(r.rod_size.begin(), r.rod_size.end());
    if (!round && t > 0.0) thinnest = std::min(thinnest, t);
    const double rod_cell = thinnest / rules.rod_cells;
    const double gap_cell = std::min(rod_cell, gap / rules.gap_cells);
    m.wire_side = r.tap_wire_diameter * square_per_round;
    const double wire_cell = m.wire_side / 2.0;
    m.port_length = std::min({1.0, rod_cell, wire_cell * 2.0});

    // Across the row: each rod finely, the ports' cells at the side walls.
    std::vector<double> fixed_x{m.port_length, W - m.port_length};
    std::vector<feature> along_x{{0.0, m.port_length, m.port_length},
                                 {W - m.port_length, W, m.port_length}};
    for (int i = 0; i < r.n; ++i) {
        const double x = r.rod_x[std::size_t(i)], half = r.rod_size[std::size_t(i)] / 2.0;
        fixed_x.insert(fixed_x.end(), {x - half, x, x + half});
        along_x.push_back({x - half, x + half, 2.0 * half / rules.rod_cells});
    }
    m.x = endfield::graded_lines(0.0, W, fixed_x, along_x, largest, rules.growth);

    // Between the covers: a band as high as the thickest rod (a bar's
    // thickness), and the tap wires at mid-height.
    const double band = round ? thickest : t;
    std::vector<double> fixed_y{b / 2.0, b / 2.0 - band / 2.0, b / 2.0 + band / 2.0,
                                b / 2.0 - m.wire_side / 2.0, b / 2.0 + m.wire_side / 2.0};
    std::vector<feature> along_y{{b / 2.0 - band / 2.0, b / 2.0 + band / 2.0, rod_cell},
                                 {b / 2.0 - m.wire_side / 2.0, b / 2.0 + m.wire_side / 2.0,
                                  wire_cell}};
    m.y = endfield::graded_lines(0.0, b, fixed_y, along_y, largest, rules.growth);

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
