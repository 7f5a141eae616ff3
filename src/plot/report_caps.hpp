// Values a report prints at one of its limits rather than as computed: a
// VSWR of 999.000 is 999 or more, a return loss of -0.017 dB is that or
// closer to 0 (all but every watt reflected), and the bandpass return loss of
// -72.247 dB is that or lower (a match closer than the report can tell).
// They are drawn as marks apart from the curve and flagged in the CSV.
#pragma once

#include <cstdint>
#include <string>

#include "tools/stored_report.hpp"

namespace brantover::plot {

enum class cap : std::uint8_t {
    none,
    at_or_above,  // the limit, or more
    at_or_below,  // the limit, or less
};

// Whether value `v` of column `column` of a report with header `h` is
// printed at a limit.
cap cap_of(const tools::report_header& h, std::size_t column, const tools::report_value& v);

// The limits as the report prints them: "999.000", "-0.017", "-72.247".
std::string most_vswr_text();
std::string return_loss_ceiling_text();
std::string return_loss_floor_text();

}  // namespace brantover::plot
