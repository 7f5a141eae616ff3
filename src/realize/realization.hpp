// A combline or interdigital realization of an analysed bandpass filter:
// the dimensions to machine, the loading capacitances and taps, the
// cross-section's capacitance matrix, the unloaded Q the housing gives, and
// the response of exactly that structure.
//
// Geometry (the conventions any simulator can rebuild it by): a closed
// housing of inner width W (x, across the rods), height b (y) and length L
// (z, along the rods); n rods in one row at y = b / 2, rod i centred at
// x_i; round rods of diameter d_i or bars of width w_i and the common
// thickness t. Every rod is l long from the end wall it is shorted to:
// combline rods all at z = 0, interdigital rods alternately at z = 0 (odd i)
// and z = L (even i). A loading capacitance joins an open end to the wall
// it faces, spread over the gap as a column of the rod's face. The ports are
// taps on rods 1 and n: a round wire of the tap wire's diameter from the
// side wall nearest the rod (x = 0 for rod 1, x = W for rod n), at y = b / 2
// and z = h (h from the rod's shorted end), straight to the rod, with the
// 50-ohm port where it leaves the wall. The open ends stand b / 4 from the
// opposite wall: L = l + b / 4.
//
// The loading capacitances and tap heights are those that give the analysed
// response with the ends as built: the open ends' fringing, the inductance
// of the gap a loading capacitance spans, and the tap wires' reactance are
// counted in (end_effects.hpp).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "design/circuit.hpp"
#include "design/prototype.hpp"
#include "realize/realize_options.hpp"
#include "realize/response_figures.hpp"
#include "realize/tem_model.hpp"

namespace brantover::realize {

struct realization {
    resolved_options options;  // as used
    int n = 0;
    // Lengths in mm, capacitances in pF, counted from rod 1 at index 0.
    double housing_width = 0.0, housing_height = 0.0, housing_length = 0.0;
    double bar_thickness = 0.0;  // bars only
    double rod_length = 0.0;
    std::vector<double> rod_x;                // centre, from the wall x = 0
    std::vector<double> rod_size;             // diameter or bar width
    std::vector<int> rod_short_end;           // 0: shorted to z = 0; 1: to z = L
    std::vector<double> loading_capacitance;  // 0: none
    std::array<double, 2> tap_height{};       // rods 1 and n, from the shorted end
    double tap_wire_diameter = 0.0;
    // What the ends add, and the corrections count in: each open end's own
    // fringing capacitance (pF), the inductance of the gap its loading
    // capacitance spans (nH; 0 without one), and each tap wire's length from
    // the wall to the rod (mm), impedance (ohm) and the inductance of its
    // junction with the rod (nH, negative).
    std::vector<double> end_fringing, gap_inductance;
    std::array<double, 2> tap_wire_length{}, tap_wire_impedance{}, tap_junction{};
    // Per-unit-length Maxwell capacitance matrix / eps0 of the cross-section.
    std::vector<std::vector<double>> capacitance;
    // Unloaded Q: of each rod's resonator, and the one Q that loses in the
    // coupled-resonator circuit what they lose together.
    std::vector<double> qu_rod;
    double qu_estimate = 0.0;
    // The realized structure with its conductor loss, the same without
    // loss, and the ideal coupled-resonator circuit without loss.
    response_figures realized, lossless, ideal;
    // The lossless structure within the first-pass bounds against the ideal
    // circuit (response_figures.hpp); where not, its figures say how far.
    bool within_bounds = false;
    tem_structure model;  // the realized structure, with loss
};

// Realizes the bandpass filter `f` with element values `g`. Returns false
// with a one-line reason that names what does not fit and the setting that
// would change it, for the tool to name as its user gives it.
bool realize_bandpass(const design::filter_spec& f, const std::vector<double>& g,
                      const realize_options& options, realization& r, failure& error);

// S-parameters of the realized structure, with its loss, at frequencies in
// MHz.
std::vector<design::s_params> realized_response(const realization& r,
                                                const std::vector<double>& f_mhz);

}  // namespace brantover::realize
