// The table of a stored report as comma-separated values, for spreadsheets,
// written row by row as the rows are read.
//
// The CSV begins with lines that start with '#' and name the filter of each
// report (response, design, Fo, BW, band edges, poles, ripple, unloaded Q) and
// what the flags of the report's limits mean, so that a CSV file alone tells
// which filter it holds. Readers skip them as comments: pandas.read_csv(f,
// comment='#'), or Python's csv.reader over the lines that do not start with
// '#'. A one-filter table ends each row with a flag, 1 where the VSWR or
// return loss is printed at the report's limit (999.000 is 999 or more), 0
// where it is a value.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plot/plot_script.hpp"

namespace brantover::plot {

// "# Report 1 of x.txt (line 3): Tchebyscheff Bandpass filter, Fo 1000.000
// MHz, ...", then what the limit flags mean: each line ended by LF.
std::string csv_filter_lines(const std::string& file_name,
                             const std::vector<std::pair<long, report_header>>& reports);

// The header row of column names with their units, without its line end.
std::string csv_header(const report_header& header);

// One table row as a CSV line ended by LF. Numbers are written as the report
// prints them; a field the report shows as asterisks (its value is unknown)
// is an empty cell, infinities and not-a-number are written Inf, -Inf and NaN.
void append_csv_row(std::string& csv, const report_header& header,
                    const std::vector<report_value>& row);

// The header row of a comparison of reports of one kind: a first column
// "Report" naming each row's report by its number in the file, then the
// table's columns. One-filter tables that hold VSWR in some reports and
// return loss in others get both columns, each empty where the report has
// the other, and both flags.
std::string comparison_csv_header(const std::vector<report_header>& headers);

// Whether the comparison of `headers` has both a VSWR and a return loss column.
bool vswr_and_return_loss(const std::vector<report_header>& headers);

// One row of report `number` (whose header is `header`) in a comparison;
// `both_match_columns` as vswr_and_return_loss says for the header row.
void append_comparison_csv_row(std::string& csv, bool both_match_columns, long number,
                               const report_header& header, const std::vector<report_value>& row);

}  // namespace brantover::plot
