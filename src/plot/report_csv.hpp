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

// The header row of a comparison of reports of one kind: a first column
// "Report" naming each row's report by its number in the file, then the
// table's columns. One-filter tables that hold VSWR in some reports and
// return loss in others get both columns, each empty where the report has
// the other.
std::string comparison_csv_header(const std::vector<report_header>& headers);

// Whether the comparison of `headers` has both a VSWR and a return loss column.
bool vswr_and_return_loss(const std::vector<report_header>& headers);

// One row of report `number` (whose header is `header`) in a comparison;
// `both_match_columns` as vswr_and_return_loss says for the header row.
void append_comparison_csv_row(std::string& csv, bool both_match_columns, long number,
                               const report_header& header, const std::vector<report_value>& row);

}  // namespace brantover::plot
