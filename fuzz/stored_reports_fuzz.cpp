// The stored-report reader of the companion tools on arbitrary file contents,
// for reports may come from anyone. What must always hold:
// - reading the text and reading the same bytes from a file agree: the same
//   reports, the same number of rows in each, the same fault on the same line;
// - the in-memory reading agrees with the streaming one;
// - every row holds the values of its kind of table;
// - the header texts, made inert, hold no control character, and as gnuplot
//   strings they are single-quoted pieces on one line.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "fuzz_check.hpp"
#include "fuzz_folder.hpp"
#include "tools/inert_text.hpp"
#include "tools/report_reader.hpp"

namespace {

using namespace brantover::tools;

struct seen {
    std::vector<long> rows_per_report;
    report_design table = report_design::bandpass;  // of the report being read
    bool ok = false;
    read_error error;
};

bool no_control(const std::string& s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

template <typename Source>
seen read_all(Source source) {
    seen s;
    report_sink sink;
    sink.table_opens = [&](long number, const report_header& h) {
        FUZZ_CHECK(number == long(s.rows_per_report.size()) + 1);
        for (const std::string* text : {&h.response, &h.design}) {
            FUZZ_CHECK(no_control(one_line_text(*text)));
            const std::string g = gnuplot_string(*text);
            FUZZ_CHECK(g.size() >= 2 && g.front() == '\'' && g.back() == '\'');
            FUZZ_CHECK(no_control(g));
        }
        s.rows_per_report.push_back(-1);
        s.table = h.table;
        return true;
    };
    sink.row = [&](long number, const std::vector<report_value>& row) {
        FUZZ_CHECK(number == long(s.rows_per_report.size()));
        FUZZ_CHECK(row.size() == row_size(s.table));
    };
    sink.table_closes = [&](long number, long rows) {
        FUZZ_CHECK(number == long(s.rows_per_report.size()));
        s.rows_per_report.back() = rows;
    };
    s.ok = read_stored_reports(source, sink, s.error);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const seen from_text = read_all(text);

    const std::string path = fuzz_folder() + "/reports.txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), std::streamsize(text.size()));
    const int fd = ::open(path.c_str(), O_RDONLY);
    FUZZ_CHECK(fd >= 0);
    const seen from_file = read_all(fd);
    ::close(fd);

    FUZZ_CHECK(from_text.ok == from_file.ok);
    FUZZ_CHECK(from_text.rows_per_report == from_file.rows_per_report);
    FUZZ_CHECK(from_text.error.line == from_file.error.line);
    FUZZ_CHECK(from_text.error.message == from_file.error.message);
    if (from_text.ok) FUZZ_CHECK(!from_text.rows_per_report.empty());

    std::vector<stored_report> reports;
    read_error error;
    FUZZ_CHECK(read_reports(text, reports, error) == from_text.ok);
    if (from_text.ok) {
        FUZZ_CHECK(reports.size() == from_text.rows_per_report.size());
        for (std::size_t k = 0; k < reports.size(); ++k) {
            FUZZ_CHECK(long(reports[k].rows.size()) == from_text.rows_per_report[k]);
            for (const auto& row : reports[k].rows)
                FUZZ_CHECK(row.size() == row_size(reports[k].header.table));
        }
    }
    return 0;
}
