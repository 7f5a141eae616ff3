// Reading Touchstone files of measured or simulated S-parameters as a
// stream: versions 1.1 and 2.0, one- and two-port, frequencies in HZ, KHZ,
// MHZ or GHZ, values as RI, MA or DB pairs, with any real reference
// impedance. Each frequency point is handed over as it is read, in hertz and
// renormalized to 50 ohm, so memory does not grow with the file. Noise data
// is passed over with a note; Y, Z, H and G parameters are refused.
//
// A tool that must not write anything for a faulty file reads it twice: a
// first pass that checks every line, then a pass that uses the points.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/physical_constants.hpp"
#include "tools/s_parameters.hpp"
#include "tools/stored_report.hpp"

namespace brantover::tools {

// The longest line read, not counting its end (LF or CR LF); a longer line
// is a fault.
inline constexpr std::size_t touchstone_max_line = 65536;

enum class touchstone_format : std::uint8_t { ri, ma, db };

// What a file says of its data.
struct touchstone_layout {
    std::string version = "1.1";  // "1.1" or "2.0"
    int ports = 0;                // 1 or 2
    double hz_per_unit = 1e9;     // of the frequencies as written
    touchstone_format format = touchstone_format::ma;
    // Ohm at each port, as written; a one-port's twice.
    std::array<double, 2> reference{reference_ohm, reference_ohm};
};

// What a whole pass learns.
struct touchstone_summary {
    touchstone_layout layout;
    long points = 0;
    double first_frequency = 0.0, last_frequency = 0.0;  // Hz
    long first_point_line = 0;                           // where the first point begins
    // What a user may want to know of the reading, one line each, for
    // example "noise data on lines 9-12 ignored".
    std::vector<std::string> notes;
};

// Receives one point, valid during the call; empty: points are checked only.
using touchstone_sink = std::function<void(const s_parameters&)>;

// Reads the text of a Touchstone file. `name` is the file's name: a version
// 1.1 file tells its number of ports by its ending (.s1p, .s2p) alone, or
// else by its first data line. On a fault returns false and says where; the
// sink has then seen the points before the fault.
bool read_touchstone(std::string_view name, std::string_view text, const touchstone_sink& sink,
                     touchstone_summary& summary, read_error& error);

// The same, reading the open file `fd` from its position to its end, or to
// the [End] of a version 2.0 file, in pieces of a fixed size.
bool read_touchstone(std::string_view name, int fd, const touchstone_sink& sink,
                     touchstone_summary& summary, read_error& error);

}  // namespace brantover::tools
