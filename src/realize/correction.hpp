// The design corrected on its own exact model.
//
// The design equations are narrow-band: the taps detune the end resonators
// and load them through lines that also couple, every rod couples to every
// other, and the couplings change across the band. Two stages correct it,
// and a third where the second leaves the first-pass bounds too little
// margin (below):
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
#include <cstdint>
#include <functional>
#include <string>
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
    Eigen::MatrixXd row_sensitivity;           // d(sizes, spacings)/d target
    std::array<double, 2> warp{};              // the response fit's last shift and stretch
    end_effects ends;                          // what the lines leave out, as last found
};

// The dimensions the end effects are found from.
end_geometry geometry_of(const design_state& s);

// The structure with no loss and the capacitance matrix the rods would have
// if refitted to the state's targets: to first order from the fitted ones.
tem_structure make_structure(const design_state& s);

// A mirrored row's field solution made to mirror exactly, not only to the
// solver's tolerance (within which a bar's comes off:
// docs/measured-figures.md): the TEM model of a symmetric design then finds
// its mirror and solves it by halves.
// mirror_matrix: entry (i, j) and (n-1-i, n-1-j) both their mean.
void mirror_matrix(Eigen::MatrixXd& m);
void mirror_solution(design_state& s);
// The same for the ends found of a mirrored row.
void mirror_ends(end_effects& e);

// Which rods' open ends are at z = 0: 0 shorted at z = 0, 1 at z = L.
int short_end(realization_kind k, int rod);

// Refits the rods to the state's targets; false with the failure.
using refit_rods = std::function<bool(design_state&)>;
// Finds the end effects of the state's dimensions anew, with or without
// the interdigital rods' offset; false with the reason in the caller's
// error.
using find_ends = std::function<bool(design_state&, bool offset)>;

// Stage 1. False when a refit fails (error left empty: the refit's own
// failure tells why), or with `error` when the rounds end short of the
// design (what the exact model reached).
bool correct_at_f0(design_state& s, const design::bandpass_design& d, double f0_hz,
                   const refit_rods& refit, failure& error);

// What the response fit aims at. By default the ideal circuit's response ripple
// by ripple (its shape), with the 3 dB edges (each in units of 2 % of the
// 3 dB bandwidth) and the return loss short of the ideal's (in units of
// 2 dB) as residuals of their own. Where the structure's skirts differ from
// the ideal circuit's too much for that, the first-pass bounds are met
// otherwise: the edges weighed far above the shape, with the return loss free
// to fall short by some dB, or the bounds' three figures themselves, each in
// units of its bound and to the 4th power, so that the fit lowers the
// largest of them (about).
struct fit_aim {
    enum class edge_terms : std::uint8_t { each, centre_and_width, bounds };
    edge_terms edges = edge_terms::each;
    double shape = 1.0;       // weight of the shape's residuals
    double edge_unit = 0.02;  // each: of the 3 dB bandwidth; centre_and_width: of the
                              // bandwidth (centre) and the 3 dB bandwidth (width)
    double free_db = 0.0;     // return loss short of the ideal's that costs nothing
    double unit_db = 2.0;     // dB beyond that counted as one
};

// How a response fit ended: converged at a minimum (or where rounding leaves
// nothing to gain), or not, after so many evaluations of the response
// against the limit it had.
struct response_fit_stop {
    bool converged = false;
    int evaluations = 0, limit = 0;
};

// Stage 2 against the ideal circuit of `f` (lossless) with elements `g`;
// a `symmetric` design (mirrored couplings and external Qs equal) keeps its
// symmetry. Without `precise` the fit stops at a part in a thousand. `s`
// holds where the fit stopped, converged or not.
response_fit_stop fit_response(design_state& s, const design::filter_spec& f,
                               const std::vector<double>& g, double slope, bool symmetric,
                               bool precise, const fit_aim& aim = {});

// Whether the response fit of `f` that stopped as `stop` may stand: converged,
// or stopped at its limit of evaluations with the structure `s` it left
// within the first-pass bounds of the ideal circuit. Where not, false with
// one line saying that it did not converge and where it left the structure.
bool response_fit_holds(const response_fit_stop& stop, const design_state& s,
                        const design::filter_spec& f, const std::vector<double>& g, failure& error);

// Stage 3: where the response fit leaves the lossless structure's response
// beyond three quarters of the first-pass bounds against the ideal circuit
// (a combline's couplings fall as cot(theta) across a wide band, and its
// lower skirt is then shallower than the ideal circuit's), the response fit is
// tried again aiming at the bounds in a few ways, each from the response fit's
// own result with the rods refitted, and what comes closest is kept.
void meet_bounds(design_state& s, const design::filter_spec& f, const std::vector<double>& g,
                 double slope, bool symmetric, const refit_rods& refit);

// Whether the coupled-resonator design reads the same from either port.
bool symmetric_design(const design::bandpass_design& d);

// Rods that need a negative loading capacitance (interdigital): the rods
// are shortened until none does, and the one that needed most is kept bare
// from then on (the common length tunes it). True when it changed anything.
bool shorten_for_tuning(design_state& s, double f0_hz, double slope);

}  // namespace brantover::realize
