// The realized structure as a netlist for ngspice (version 39 or later):
// the same circuit the TEM model solves, element for element, with an
// S-parameter sweep that writes its Touchstone file beside the netlist.
#pragma once

#include <string>

#include "realize/tem_model.hpp"

namespace brantover::spice {

struct sweep {
    double start_hz = 0.0, stop_hz = 0.0;
    int points = 0;  // 2 or more, evenly spaced, both ends included
};

// The sweep over Fo -+ 3 BW (from BW / 200 where Fo - 3 BW is not above 0),
// a point every BW / 200.
sweep default_sweep(double f0_mhz, double bw_mhz);

// Whether `name` is a file name ngspice's control language takes as it is:
// letters, digits and . _ - +, not beginning with . or -.
bool plain_file_name(const std::string& name);

// The netlist of structure `t` (with conductor loss: a conductivity above
// 0) for `ngspice -b`: run from any folder it writes its S-parameters
// (50 ohm, real and imaginary parts) to `s2p_name` in the netlist's own
// folder. `title` is its first line (numbers and plain words only), `about`
// comment lines under it. False with a reason when the model cannot be made
// of `t`, or `s2p_name` is not a plain file name.
bool write_netlist(const realize::tem_structure& t, const sweep& s, const std::string& title,
                   const std::string& about, const std::string& s2p_name, std::string& netlist,
                   std::string& error);

}  // namespace brantover::spice
