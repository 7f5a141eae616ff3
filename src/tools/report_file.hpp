// A storage file opened once and read in passes: a first pass that checks
// every report before a tool writes anything, then passes that hand over the
// rows of the reports the tool chose.
#pragma once

#include <string>
#include <vector>

#include "tools/report_reader.hpp"

namespace brantover::tools {

struct report_file {
    std::string name;  // as given on the command line
    int fd = -1;
};

// Opens a storage file for reading. On a fault returns false with a
// one-line message naming the file ("cannot open 'x': No such file or directory").
bool open_report_file(const std::string& name, report_file& file, std::string& error);

void close_report_file(report_file& file);

// One pass over the whole file from its start. On a fault returns false with
// a one-line message that names the file and the line ("x:22: malformed table row: ...").
bool read_report_file(report_file& file, const report_sink& sink, std::string& error);

// What the checking pass learns of each report.
struct report_summary {
    report_header header;
    long rows = 0;
};

// The checking pass: every report's header and row count, in file order.
bool check_report_file(report_file& file, std::vector<report_summary>& reports, std::string& error);

// "x holds 2 reports; there is no report 3", for a report number out of range.
std::string no_such_report(const report_file& file, std::size_t reports, long number);

}  // namespace brantover::tools
