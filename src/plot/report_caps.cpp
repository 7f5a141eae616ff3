// The report's limits as it prints them, from the limits the sweep applies.
#include "plot/report_caps.hpp"

#include <charconv>
#include <cmath>

#include "shared/report_columns.hpp"
#include "shared/report_limits.hpp"

namespace brantover::plot {

namespace {

using tools::col::match;

// Decimals of the VSWR or return-loss field.
constexpr int decimals = one_filter_row[match].d;

// A value as the field prints it, and read back.
double printed(double v) {
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

std::string text_of(double v) {
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals).ptr;
    return std::string(buffer, end);
}

// Return loss as the sweep forms it: 10 log10 of a float power fraction.
double return_loss_of(double fraction) { return 10.0 * std::log10(fraction); }

double vswr_limit() { return printed(double(report_limits::most_vswr)); }
// All but the most reflected fraction: the return loss closest to 0.
double ceiling() { return printed(return_loss_of(double(report_limits::most_reflected))); }
// A perfect match: 1 minus the most transmitted fraction reflected.
double floor_of_bandpass() {
    return printed(return_loss_of(1.0 - double(report_limits::most_transmitted)));
}

// Half a unit of the last printed decimal, for comparing printed values.
const double half_unit = 0.5 * std::pow(10.0, -decimals);

}  // namespace

cap cap_of(const tools::report_header& h, std::size_t column, const tools::report_value& v) {
    if (h.table == tools::report_design::both || column != match || !tools::drawable(v))
        return cap::none;
    // The limits as printed, exactly: the sweep never prints a value beyond
    // them, and a value there in a file edited by hand is no limit.
    const auto at = [&](double limit) { return std::fabs(v.value - limit) < half_unit; };
    if (h.match == tools::match_column::vswr)
        return at(vswr_limit()) ? cap::at_or_above : cap::none;
    if (at(ceiling())) return cap::at_or_above;
    // Only the bandpass filter's reflected fraction is formed from the capped
    // transmission; the bandstop's return loss has no floor.
    if (h.table == tools::report_design::bandpass && at(floor_of_bandpass()))
        return cap::at_or_below;
    return cap::none;
}

std::string most_vswr_text() { return text_of(vswr_limit()); }
std::string return_loss_ceiling_text() { return text_of(ceiling()); }
std::string return_loss_floor_text() { return text_of(floor_of_bandpass()); }

}  // namespace brantover::plot
