// The realization as a script for openEMS's Python interface (Debian
// python3-openems): the printed geometry on the mesh of the rules, excited
// over Fo -+ 3 BW, run until the field's energy has decayed, and its
// S-parameters written beside the script as a Touchstone 1.1 file.
#pragma once

#include <string>
#include <string_view>

#include "design/prototype.hpp"
#include "fullwave/mesh.hpp"
#include "realize/realization.hpp"

namespace brantover::fullwave {

// The energy the run decays to before it stops, relative to its peak (-50 dB).
inline constexpr double end_energy = 1e-5;
// Points of the Touchstone file the script writes, over Fo -+ 3 BW.
inline constexpr int model_points = 801;
// The file the script writes, beside itself.
inline constexpr const char* model_touchstone = "model.s2p";

// How the tool knows its own files in a model's folder, the only ones it
// replaces there: the script's second line (after its #! line) begins with
// script_mark, and the first line of the Touchstone file it writes with
// response_mark.
inline constexpr std::string_view script_mark = "# brantover-design: a full-wave model of the ";
inline constexpr std::string_view response_mark =
    "! brantover-design: full-wave (openEMS FDTD) S-parameters of the ";

// The frequencies simulated (MHz): Fo -+ 3 BW, from a twentieth of Fo at
// the lowest.
struct model_band {
    double low = 0.0, high = 0.0;
};
model_band model_band_of(const design::filter_spec& f);

// The time steps after which a run that has not decayed is stopped: a
// simulated time of 60 / BW, at the smallest step the mesh allows.
long step_limit(const fdtd_mesh& m, const design::filter_spec& f);

// The script's text for realization `r` of filter `f` on mesh `m`. `about`
// describes the filter and `source` where it came from (empty: nowhere),
// one line each, shown inert in the script and in its Touchstone file.
std::string openems_script(const realize::realization& r, const design::filter_spec& f,
                           const fdtd_mesh& m, const std::string& about, const std::string& source);

}  // namespace brantover::fullwave
