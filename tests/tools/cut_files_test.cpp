// Files as runs and other programs leave them: a last report cut wherever a
// killed run stopped, lines of any length, and a file changed between the
// two passes of a tool. The reading of a text and the reading of the same
// bytes from a file, in pieces of any size, always agree.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "tools/report_file.hpp"
#include "tools/report_fixture.hpp"
#include "tools/small_reports.hpp"

namespace brantover::tools::testing {
namespace {

// What a reading finds: each report's first line, rows and completeness,
// or the fault.
struct outcome {
    bool ok = false;
    std::vector<std::string> reports;  // "line 4: 4 rows, complete"
    long fault_line = 0;
    std::string fault;

    bool operator==(const outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const outcome& o) {
    if (!o.ok) return os << "fault at " << o.fault_line << ": " << o.fault;
    os << "ok";
    for (const auto& r : o.reports) os << " | " << r;
    return os;
}

report_sink recording(std::vector<report_summary>& seen) {
    report_sink sink;
    sink.table_opens = [&](long, const report_header& h) {
        seen.push_back({h, 0, true});
        return true;
    };
    sink.row = [&](long, const std::vector<report_value>&) { ++seen.back().rows; };
    sink.report_cut = [&](long number, const report_header& h, long rows) {
        if (long(seen.size()) < number) seen.push_back({h, 0, true});
        EXPECT_EQ(seen.back().rows, rows);
        seen.back().complete = false;
    };
    return sink;
}

outcome summed_up(bool ok, const std::vector<report_summary>& seen, const read_error& error) {
    outcome o{ok, {}, error.line, error.message};
    for (const auto& r : seen)
        o.reports.push_back("line " + std::to_string(r.header.first_line) + ": " +
                            std::to_string(r.rows) + " rows, " + (r.complete ? "complete" : "cut"));
    return o;
}

outcome read_text(const std::string& text) {
    std::vector<report_summary> seen;
    read_error error;
    const bool ok = read_stored_reports(text, recording(seen), error);
    return summed_up(ok, seen, error);
}

outcome read_fd(const std::string& path, std::size_t piece) {
    std::vector<report_summary> seen;
    read_error error;
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    const bool ok = read_stored_reports(fd, recording(seen), error, piece);
    ::close(fd);
    return summed_up(ok, seen, error);
}

using CutFiles = report_folder;

// The smallest piece the file reader takes: every line of more than 1026
// bytes is read as a long line.
constexpr std::size_t small_piece = longest_line + 2;

// The text reading, and the file reading in small and in default pieces,
// which must agree.
outcome read_all_ways(report_folder& f, const std::string& text) {
    write_file(f.at("r.txt"), text);
    const outcome from_text = read_text(text);
    EXPECT_EQ(read_fd(f.at("r.txt"), small_piece), from_text);
    EXPECT_EQ(read_fd(f.at("r.txt"), std::size_t(1) << 20), from_text);
    return from_text;
}

// Where the line holding `text` begins.
std::size_t line_start(const std::string& s, const std::string& text) {
    return s.rfind('\n', s.find(text)) + 1;
}

// A run killed while it appended the second report may have stopped at any
// byte of it: the first report is read whole, and the second is cut from the
// first character of its date line up to the rule that closes its table.
TEST_F(CutFiles, ALastReportCutAtEveryByte) {
    const std::string first = small_bandpass, second = small_both;
    const std::size_t date = second.find("Brantover (v.");
    const std::size_t rule_end = second.find('\r', second.rfind("      ------"));
    const std::string whole = "ok | line 3: 4 rows, complete";
    for (std::size_t cut = 0; cut < second.size(); ++cut) {
        std::ostringstream shown;
        shown << read_all_ways(*this, first + second.substr(0, cut));
        if (cut <= date) {
            EXPECT_EQ(shown.str(), whole) << "cut at " << cut;
        } else if (cut < rule_end) {
            EXPECT_TRUE(shown.str().starts_with(whole + " | line 28: ") &&
                        shown.str().ends_with(" rows, cut"))
                << "cut at " << cut << ": " << shown.str();
        } else {
            EXPECT_EQ(shown.str(), whole + " | line 28: 2 rows, complete") << "cut at " << cut;
        }
    }
}

TEST_F(CutFiles, WhatACutReportHoldsAndWhatIsStillAFault) {
    const std::string both = small_both, bandpass = small_bandpass;
    const std::size_t second_row = line_start(both, "1000.000   11.8029");
    const std::size_t third_row = line_start(bandpass, "1005.00");
    struct case_ {
        const char* what;
        std::string text;
        const char* expected;
    } const cases[] = {
        {"cut in a row: the rows before it count", bandpass + both.substr(0, second_row + 30),
         "ok | line 3: 4 rows, complete | line 28: 1 rows, cut"},
        {"cut after a whole row and its CR: not counted", bandpass + both.substr(0, second_row - 1),
         "ok | line 3: 4 rows, complete | line 28: 0 rows, cut"},
        {"the only report, cut in its head", both.substr(0, both.find("Fhigh")),
         "ok | line 3: 0 rows, cut"},
        {"a cut row with its line end is a fault",
         bandpass + both.substr(0, second_row + 30) + "\r\n",
         "fault at 46: malformed table row: a row of this table has 79 columns, this line has 30"},
        {"a cut report before another is a fault", bandpass.substr(0, third_row) + bandpass,
         "fault at 22: malformed table row: a row of this table has 74 columns, this line has 0"},
        {"the start of another report as the last line is a fault",
         bandpass.substr(0, third_row) + "        Brantover (v. 1",
         "fault at 22: malformed table row: a row of this table has 74 columns, this line has 23"},
    };
    for (const case_& c : cases) {
        std::ostringstream shown;
        shown << read_all_ways(*this, c.text);
        EXPECT_EQ(shown.str(), c.expected) << c.what;
    }
}

// Lines of every length, in the table and around the reports: a line is
// judged without its line end and trailing blanks, whole, by both readings.
TEST_F(CutFiles, LinesOfAnyLengthReadAlike) {
    const std::string report = small_bandpass;
    const std::size_t row = line_start(report, "1005.00");
    const std::size_t row_end = report.find('\r', row);
    const std::string a_row = report.substr(row, row_end - row);
    const auto with_row = [&](const std::string& line) {
        return report.substr(0, row) + line + report.substr(row_end);
    };
    // Lines (with their CR LF) of a piece less two bytes up to a piece and
    // one, and of several MiB.
    for (const std::size_t blanks :
         {small_piece - a_row.size() - 3, small_piece - a_row.size() - 2,
          small_piece - a_row.size() - 1, small_piece - a_row.size(), std::size_t(3) << 20}) {
        for (const std::string tail : {"", " ", "x", "\r"}) {
            SCOPED_TRACE("a row, " + std::to_string(blanks) + " blanks and '" + tail + "'");
            const outcome o =
                read_all_ways(*this, with_row(a_row + std::string(blanks, ' ') + tail));
            // Blanks at the end leave the row as it was.
            EXPECT_EQ(o.ok, tail.find_first_not_of(' ') == std::string::npos) << o;
        }
    }
    // A valid row, 1 MiB of blanks, then junk: a fault in either reading.
    const outcome junk =
        read_all_ways(*this, with_row(a_row + std::string(1 << 20, ' ') + "JUNK 99999 not a row"));
    EXPECT_FALSE(junk.ok);
    EXPECT_EQ(junk.fault_line, 22);
    EXPECT_EQ(junk.fault,
              "malformed table row: a row of this table has 74 columns, this line has "
              "more than 1024");
    // Long lines outside reports and in a head carry nothing, even one that
    // begins as a date line or holds a header label.
    const std::size_t analysis = report.find("               ANALYSIS");
    std::ostringstream around;
    around << read_all_ways(*this, "Brantover (v. 1.2)" + std::string(2000, 'x') + "\r\n" +
                                       report.substr(0, analysis) + std::string(3000, 'x') +
                                       "Fo   =  2000.000\r\n" + report.substr(analysis) +
                                       std::string(5000, 'z'));
    EXPECT_EQ(around.str(), "ok | line 4: 4 rows, complete");
    // A last line cut after many blanks, and a long last line of a cut report.
    const std::string cut = report.substr(0, row);
    std::ostringstream blank_end, long_end;
    blank_end << read_all_ways(*this, cut + std::string(5000, ' '));
    long_end << read_all_ways(*this, cut + a_row + std::string(5000, '9'));
    EXPECT_EQ(blank_end.str(), "ok | line 3: 2 rows, cut");
    EXPECT_EQ(long_end.str(), "ok | line 3: 2 rows, cut");
}

// A file rewritten between the checking pass and the reading pass (another
// program storing to it) is never read by the first pass's layout: the
// second pass stops at the first difference.
TEST_F(CutFiles, AFileChangedBetweenThePasses) {
    const std::string longer_table = [] {
        std::string s = small_bandpass;
        const std::size_t row = line_start(s, "1005.00");
        return s.insert(row, s.substr(row, s.find('\n', row) + 1 - row));
    }();
    struct case_ {
        const char* what;
        std::string before, after;
    } const cases[] = {
        {"a both-designs report replaced by a one-filter report", small_both, small_bandpass},
        {"a one-filter report replaced by a both-designs report", small_bandpass, small_both},
        {"a row more", small_bandpass, longer_table},
        {"a report appended", small_bandpass, small_bandpass + small_both},
        {"the last report cut", small_bandpass + small_both,
         small_bandpass + small_both.substr(0, 600)},
        {"the same bytes written again", small_bandpass, small_bandpass},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(at("r.txt"), c.before);
        report_file file;
        std::string error;
        std::vector<report_summary> reports;
        ASSERT_TRUE(open_report_file(at("r.txt"), file, error)) << error;
        ASSERT_TRUE(check_report_file(file, reports, error)) << error;
        // Written in place, as another run storing to it would; the time of
        // change moves on even for the same bytes.
        ::usleep(20'000);
        write_file(at("r.txt"), c.after);
        report_sink sink;
        sink.row = [&](long number, const std::vector<report_value>& row) {
            ASSERT_EQ(row.size(), row_size(reports[std::size_t(number - 1)].header.table));
        };
        EXPECT_FALSE(read_report_file(file, reports, sink, error));
        EXPECT_EQ(error, at("r.txt") + " changed while it was read");
        close_report_file(file);
    }
}

}  // namespace
}  // namespace brantover::tools::testing
