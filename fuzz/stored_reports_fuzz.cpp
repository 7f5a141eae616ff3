// The stored-report reader of the companion tools on arbitrary file contents,
// for reports may come from anyone. What must always hold:
// - reading the text and reading the same bytes from a file, in pieces of
//   the default size and of the smallest (where many lines are longer than a
//   piece), agree: the same reports, the same number of rows in each, the
//   same cut last report, the same fault on the same line;
// - a cut report is the last: nothing follows it;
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
    std::vector<long> rows_per_report;              // -1 while a table is open
    long cut = 0;                                   // number of the cut last report, if any
    report_design table = report_design::bandpass;  // of the report being read
    bool ok = false;
    read_error error;
};

bool no_control(const std::string& s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// One reading: `read(sink, error)` reads the bytes one way or another.
template <typename Reading>
seen read_all(Reading read) {
    seen s;
    report_sink sink;
    sink.table_opens = [&](long number, const report_header& h) {
        FUZZ_CHECK(s.cut == 0);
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
        FUZZ_CHECK(s.cut == 0);
        FUZZ_CHECK(number == long(s.rows_per_report.size()));
        FUZZ_CHECK(row.size() == row_size(s.table));
    };
    sink.table_closes = [&](long number, long rows) {
        FUZZ_CHECK(s.cut == 0);
        FUZZ_CHECK(number == long(s.rows_per_report.size()));
        s.rows_per_report.back() = rows;
    };
    sink.report_cut = [&](long number, const report_header& h, long rows) {
        FUZZ_CHECK(s.cut == 0);
        FUZZ_CHECK(h.first_line > 0);
        const long opened = long(s.rows_per_report.size());
        // Cut in its table (opened, not closed) or in its head.
        FUZZ_CHECK((number == opened && s.rows_per_report.back() == -1) ||
                   (number == opened + 1 && rows == 0));
        if (number == opened + 1) s.rows_per_report.push_back(-1);
        s.rows_per_report.back() = rows;
        s.cut = number;
    };
    s.ok = read(sink, s.error);
    return s;
}

void check_same(const seen& a, const seen& b) {
    FUZZ_CHECK(a.ok == b.ok);
    FUZZ_CHECK(a.rows_per_report == b.rows_per_report);
    FUZZ_CHECK(a.cut == b.cut);
    FUZZ_CHECK(a.error.line == b.error.line);
    FUZZ_CHECK(a.error.message == b.error.message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const seen from_text = read_all([&](const report_sink& sink, read_error& error) {
        return read_stored_reports(text, sink, error);
    });

    const std::string path = fuzz_folder() + "/reports.txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), std::streamsize(text.size()));
    for (const std::size_t piece : {std::size_t(1) << 20, longest_line + 2}) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        FUZZ_CHECK(fd >= 0);
        check_same(from_text, read_all([&](const report_sink& sink, read_error& error) {
                       return read_stored_reports(fd, sink, error, piece);
                   }));
        ::close(fd);
    }
    if (from_text.ok) FUZZ_CHECK(!from_text.rows_per_report.empty());
    for (const long rows : from_text.rows_per_report) FUZZ_CHECK(rows >= 0 || !from_text.ok);

    std::vector<stored_report> reports;
    read_error error;
    FUZZ_CHECK(read_reports(text, reports, error) == from_text.ok);
    if (from_text.ok) {
        FUZZ_CHECK(reports.size() == from_text.rows_per_report.size());
        for (std::size_t k = 0; k < reports.size(); ++k) {
            FUZZ_CHECK(long(reports[k].rows.size()) == from_text.rows_per_report[k]);
            FUZZ_CHECK(reports[k].complete == (long(k) + 1 != from_text.cut));
            for (const auto& row : reports[k].rows)
                FUZZ_CHECK(row.size() == row_size(reports[k].header.table));
        }
    }
    return 0;
}
