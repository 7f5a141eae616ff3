// The full-wave model's mesh, by explicit rules: so many cells across the
// thinnest rod and across the open ends' gap, a few across each tap wire,
// cells growing away from them by at most a ratio, and none larger than a
// fraction of the shortest wavelength simulated.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "realize/realization.hpp"

namespace brantover::fullwave {

enum class mesh_level : std::uint8_t { coarse, normal, fine };

struct mesh_rules {
    int rod_cells = 0;         // across the thinnest rod (bar: its width or thickness)
    int gap_cells = 0;         // at least, across an open end's gap to its wall
    int wavelength_cells = 0;  // at least, per wavelength at the highest frequency
    double growth = 0.0;       // largest ratio of neighbouring cells
};

mesh_rules rules_of(mesh_level level);
const char* level_name(mesh_level level);
bool level_from_name(const std::string& name, mesh_level& level);

// The mesh lines (mm) over the housing, x from 0 to W, y from 0 to b and z
// from 0 to L, with what the model is drawn on them.
struct fdtd_mesh {
    mesh_level level = mesh_level::normal;
    mesh_rules rules;
    std::vector<double> x, y, z;
    double port_length = 0.0;  // mm: each lumped port, from the wall along the wire
    double wire_side = 0.0;    // mm: the square drawn for each round tap wire
    // mm per rod: the bar width, or the diameter a round rod is drawn with so
    // that its staircase on the mesh holds the rod's capacitance
    std::vector<double> drawn_size;
    std::array<double, 2> tap_z{};  // mm: the taps' heights in housing coordinates

    long cells() const { return long(x.size() - 1) * long(y.size() - 1) * long(z.size() - 1); }
};

// A round rod is drawn a part in a million wider than the mesh nodes on its
// rim, so that they are inside it whichever way the solver rounds.
inline constexpr double drawn_margin = 1e-6;

// The per-unit-length capacitance / eps0 of each rod (the Maxwell diagonal)
// as the mesh's x and y lines staircase the rods drawn at `m.drawn_size`:
// the mesh nodes inside a rod (its rim included) are of its metal. Throws
// endfield::field_not_solved where that field is not solved (as mesh_for
// and mesh_by do, which draw round rods by it).
std::vector<double> staircase_capacitance(const realize::realization& r, const fdtd_mesh& m);

// The mesh of realization `r` simulated up to `f_high` MHz.
fdtd_mesh mesh_for(const realize::realization& r, double f_high, mesh_level level);
// The same by rules of one's own (the convergence studies).
fdtd_mesh mesh_by(const realize::realization& r, double f_high, const mesh_rules& rules);

}  // namespace brantover::fullwave
