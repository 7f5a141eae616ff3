// Reading the reports of a storage file as a stream: each report's header
// and each row of its table are handed over as they are read, so memory does
// not grow with the length of a table.
//
// A tool that must not write anything for a faulty file reads it twice: a
// first pass that checks every report (rows read, no row callback), and a
// second that hands over the rows of the reports it chose and checks that
// the file still holds what the first pass found.
//
// A run of brantover ended while it appended a report (killed, or the disk
// full) may leave that last report cut: the file then ends inside it,
// anywhere from its date line to the rule that closes its table, and its last
// line may be cut in the middle. The reports before it are whole and are read
// as usual; the cut one is named to the sink, never taken for a fault of the
// file. A malformed line anywhere else is a fault of the whole file.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "tools/stored_report.hpp"

namespace brantover::tools {

// Longer than any line of a report (about 80 characters): a line longer than
// this, without its line end and trailing blanks, is none of a report's
// lines. Both readings judge a line by this, so a line of any length reads
// alike from a text and from a file.
inline constexpr std::size_t longest_line = 1024;

// What a first pass learns of each report, for choosing one and for checking
// that a second pass finds the same.
struct report_summary {
    report_header header;  // as far as it was read, for a cut report
    long rows = 0;
    bool complete = true;  // false for a cut last report
};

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
    // The file ends inside report `number`, the last: it is cut, after `rows`
    // rows of its table (0 when it ends in the head). `header` holds what was
    // read of it (its first line always). Its table may have opened and rows
    // been handed over before.
    std::function<void(long number, const report_header& header, long rows)> report_cut;
    // For a second pass: the reports a first pass found. The reading stops
    // with read_error::changed as soon as the file holds anything else (a
    // header, a kind of table, a number of rows or of reports, a cut), so
    // that no row is ever taken by the layout of another report.
    const std::vector<report_summary>* same_as = nullptr;
};

// Reads the reports of a storage file's text (lines ended by CR LF or LF).
// On a fault returns false and says where; the sink has then seen the
// reports before the fault. A file without a report is a fault; a file whose
// only report is cut is not.
bool read_stored_reports(std::string_view text, const report_sink& sink, read_error& error);

// The same, reading from the open file `fd` from its position to its end in
// pieces of `piece` bytes (at least longest_line + 2), with the same result
// on every content.
bool read_stored_reports(int fd, const report_sink& sink, read_error& error,
                         std::size_t piece = std::size_t(1) << 20);

// Every report of a text with all its rows, for small files and tests; a cut
// last report is there too, marked incomplete.
bool read_reports(std::string_view text, std::vector<stored_report>& reports, read_error& error);

}  // namespace brantover::tools
