// The design corrected on its own exact model.
//
// The design equations are narrow-band: the taps detune the end resonators
// and load them through lines that also couple, every rod couples to every
// other, and the couplings change across the band. Two stages correct it:
//  1. At Fo, the exact model's admittance at the open ends (ports
//     terminated) gives each resonator's detuning and slope, the neighbours'
//     couplings and the taps' external Q; loading capacitances, couplings
//     and taps are corrected until all equal the design's (a few rounds).
//  2. The realized response is fitted to the ideal circuit's over the
//     passband and its 3 dB edges by Levenberg-Marquardt (Eigen), with the
//     loading capacitances, neighbour couplings and taps free.
// Couplings are changed through the capacitance matrix: between refits of
// the rods its neighbour entries follow the new targets and the others
// follow to first order (space mapping); the rods are refitted after each
// stage, and the stages repeat until the targets stay.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include <Eigen/Dense>

#include "design/prototype.hpp"
#include "design/resonators.hpp"
#include "realize/design_equations.hpp"
#include "realize/end_effects.hpp"
#include "realize/geometry_fit.hpp"
#include "realize/tem_model.hpp"

namespace brantover::realize {

struct design_state {
    realization_kind kind = realization_kind::combline;
    int n = 0;
    double length = 0.0;                       // m
    std::vector<double> mutual;                // neighbour targets, -C(i, i+1) / eps0
    std::vector<double> loading;               // F
    std::vector<bool> bare;                    // interdigital rods kept without one
    std::array<double, 2> tap{};               // m from the shorted end, rods 1 and n
    rod_row row;                               // the fitted rods
    Eigen::MatrixXd solved;                    // their C / eps0
    std::vector<double> fitted;                // the targets they were fitted to
    std::vector<Eigen::MatrixXd> sensitivity;  // dC/d target, refitted
    std::array<double, 2> warp{};              // the band fit's last shift and stretch
    end_effects ends;                          // what the lines leave out, as last found
};

// The dimensions the end effects are found from.
end_geometry geometry_of(const design_state& s);

// The structure with no loss and the capacitance matrix the rods would have
// if refitted to the state's targets: to first order from the fitted ones.
tem_structure make_structure(const design_state& s);

// Which rods' open ends are at z = 0: 0 shorted at z = 0, 1 at z = L.
int short_end(realization_kind k, int rod);

// Refits the rods to the state's targets; false with the failure.
using refit_rods = std::function<bool(design_state&)>;
// Finds the end effects of the state's dimensions anew; false with the
// reason in the caller's error.
using find_ends = std::function<bool(design_state&)>;

// Stage 1. False only when a refit fails.
bool correct_at_f0(design_state& s, const design::bandpass_design& d, double f0_hz,
                   const refit_rods& refit);

// Stage 2 against the ideal circuit of `f` (lossless) with elements `g`;
// a `symmetric` design (mirrored couplings and external Qs equal) keeps its
// symmetry. Without `precise` the fit stops at a part in a million.
void fit_response(design_state& s, const design::filter_spec& f, const std::vector<double>& g,
                  double slope, bool symmetric, bool precise);

// Whether the coupled-resonator design reads the same from either port.
bool symmetric_design(const design::bandpass_design& d);

// Rods that need a negative loading capacitance (interdigital): the rods
// are shortened until none does, and the one that needed most is kept bare
// from then on (the common length tunes it). True when it changed anything.
bool shorten_for_tuning(design_state& s, double f0_hz, double slope);

}  // namespace brantover::realize
