// The table of a stored report as comma-separated values, for spreadsheets,
// written row by row as the rows are read.
#pragma once

#include <string>

#include "plot/plot_script.hpp"

namespace brantover::plot {

// The header row of column names with their units, without its line end.
std::string csv_header(const report_header& header);

// One table row as a CSV line ended by LF. Numbers are written as the report
// prints them; a field the report shows as asterisks (its value is unknown)
// is an empty cell, infinities and not-a-number are written Inf, -Inf and NaN.
void append_csv_row(std::string& csv, const std::vector<report_value>& row);

// A whole report's CSV: the header row, then one line per table row.
std::string report_csv(const stored_report& report);

}  // namespace brantover::plot
