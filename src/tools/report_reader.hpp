// Reading the reports of a storage file as a stream: each report's header
// and each row of its table are handed over as they are read, so memory does
// not grow with the length of a table.
//
// A tool that must not write anything for a faulty file reads it twice: a
// first pass that checks every report (rows read, no row callback), and a
// second that hands over the rows of the reports it chose.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "tools/stored_report.hpp"

namespace brantover::tools {

struct report_sink {
    // A report whose header is complete and whose table begins; `number`
    // counts the reports of the file from 1. Returns whether the report's
    // rows are to be read: the rows of a report not wanted are passed over
    // unchecked, up to the rule that closes its table. Empty: every report's
    // rows are read.
    std::function<bool(long number, const report_header& header)> table_opens;
    // One row of a report whose rows are read, valid during the call only.
    // Empty: rows are checked but their numbers not converted.
    std::function<void(long number, const std::vector<report_value>& row)> row;
    // The rule that closes the table of report `number`, after `rows` rows.
    std::function<void(long number, long rows)> table_closes;
};

// Reads the reports of a storage file's text (lines ended by CR LF or LF).
// On a fault returns false and says where; the sink has then seen the
// reports before the fault. A file without a report is a fault.
bool read_stored_reports(std::string_view text, const report_sink& sink, read_error& error);

// The same, reading from the open file `fd` from its position to its end in
// pieces of a fixed size. A line longer than a piece is read as its start.
bool read_stored_reports(int fd, const report_sink& sink, read_error& error);

// Every report of a text with all its rows, for small files and tests.
bool read_reports(std::string_view text, std::vector<stored_report>& reports, read_error& error);

}  // namespace brantover::tools
