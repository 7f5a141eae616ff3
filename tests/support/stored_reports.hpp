// Whole reports in memory, for the tests and fuzz targets of the companion
// tools' reader: the tools themselves stream.
#pragma once

#include <string_view>
#include <vector>

#include "tools/report_reader.hpp"

namespace brantover::testing {

// A report read back whole: its header and every row.
struct stored_report {
    tools::report_header header;
    std::vector<std::vector<tools::report_value>> rows;
    bool complete = true;  // false for a cut last report
};

// Every report of a text with all its rows.
inline bool read_reports(std::string_view text, std::vector<stored_report>& reports,
                         tools::read_error& error) {
    tools::report_sink sink;
    sink.table_opens = [&](long, const tools::report_header& header) {
        reports.push_back({header, {}, true});
        return true;
    };
    sink.row = [&](long, const std::vector<tools::report_value>& row) {
        reports.back().rows.push_back(row);
    };
    sink.report_cut = [&](long number, const tools::report_header& header, long) {
        if (long(reports.size()) < number) reports.push_back({header, {}, true});
        reports.back().complete = false;
    };
    return tools::read_stored_reports(text, sink, error);
}

}  // namespace brantover::testing
