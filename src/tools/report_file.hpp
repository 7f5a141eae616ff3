// A storage file opened once and read in passes: a first pass that checks
// every report before a tool writes anything, then passes that hand over the
// rows of the reports the tool chose, each checked to find the file as the
// first pass found it.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tools/report_reader.hpp"

namespace brantover::tools {

struct report_file {
    std::string name;  // as given on the command line
    int fd = -1;
    // The file at the open: a pass that ends on another size or time of
    // change finds it changed.
    off_t size = 0;
    timespec changed_at{};
};

// Opens a storage file for reading. On a fault returns false with a
// one-line message naming the file ("cannot open 'x': No such file or
// directory"); a name that is not a regular file (a folder, a device such as
// /dev/zero, a named pipe) is refused at once ("cannot read 'x': it is a
// character device, not a regular file").
bool open_report_file(const std::string& name, report_file& file, std::string& error);

void close_report_file(report_file& file);

// The checking pass: every report's header and row count, in file order, a
// cut last report marked incomplete. On a fault returns false with a
// one-line message that names the file and the line ("x:22: malformed table
// row: ...").
bool check_report_file(report_file& file, std::vector<report_summary>& reports, std::string& error);

// A further pass over the whole file from its start, with the reports of the
// checking pass. When the file no longer holds them, or has been written to
// since it was opened, it stops with "x changed while it was read".
bool read_report_file(report_file& file, const std::vector<report_summary>& reports,
                      const report_sink& sink, std::string& error);

// The report to read for `asked` (1 for the first; 0 for the last): its
// number, or 0 with a one-line message for one out of range ("x holds 2
// reports; there is no report 3") or for the cut last report ("x: report 3
// (line 130) is incomplete: ...").
long choose_report(const report_file& file, const std::vector<report_summary>& reports, long asked,
                   std::string& error);

// The numbers of the complete reports, in file order.
std::vector<long> complete_reports(const std::vector<report_summary>& reports);

// "x holds 2 reports; there is no report 3", for a report number out of range.
std::string no_such_report(const report_file& file, std::size_t reports, long number);

// "x: report 3 (line 130) is incomplete: the file ends inside it (the run that
// stored it was ended); reports 1 to 2 are complete", for the cut report.
std::string incomplete_report(const report_file& file, const std::vector<report_summary>& reports,
                              long number);

}  // namespace brantover::tools
