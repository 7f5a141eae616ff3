// Reading a storage file in pieces: what the sink is handed, reports passed
// over unread, lines longer than a piece, and the two passes over one open
// file that the tools make.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/report_file.hpp"
#include "tools/report_fixture.hpp"
#include "tools/small_reports.hpp"

namespace brantover::tools::testing {
namespace {

// What a pass hands over, as one line of text per call.
struct recording {
    std::vector<std::string> calls;
    report_sink sink(std::function<bool(long)> wanted = nullptr, bool rows = true) {
        report_sink s;
        s.table_opens = [this, wanted](long n, const report_header& h) {
            calls.push_back("opens " + std::to_string(n) + " " + h.response + " line " +
                            std::to_string(h.first_line));
            return !wanted || wanted(n);
        };
        if (rows)
            s.row = [this](long n, const std::vector<report_value>& row) {
                calls.push_back("row " + std::to_string(n) + " " + row[col::frequency].text + " " +
                                row[2].text);
            };
        s.table_closes = [this](long n, long rows) {
            calls.push_back("closes " + std::to_string(n) + " after " + std::to_string(rows));
        };
        return s;
    }
};

using Streaming = report_folder;

// The file `name` of the folder, read in pieces through an open descriptor.
bool read_piecewise(const std::string& name, const report_sink& sink, read_error& error) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    const bool ok = read_stored_reports(fd, sink, error);
    ::close(fd);
    return ok;
}

TEST_F(Streaming, PiecesTextAndChosenReports) {
    // Before the reports, a line of 3 MiB (longer than a piece); the last line
    // has no line end.
    std::string text = std::string(3 << 20, 'x') + "\r\n" + small_bandpass + small_both;
    text.resize(text.size() - 2);
    write_file(at("two.txt"), text);

    recording from_text, from_file;
    read_error error;
    ASSERT_TRUE(read_stored_reports(text, from_text.sink(), error)) << error.message;
    ASSERT_TRUE(read_piecewise(at("two.txt"), from_file.sink(), error)) << error.message;
    EXPECT_EQ(from_file.calls, from_text.calls);
    EXPECT_EQ(from_text.calls,
              (std::vector<std::string>{"opens 1 Butterworth line 4", "row 1 995.00 -0.17",
                                        "row 1 1000.00 -Inf", "row 1 1005.00 -0.21",
                                        "row 1 ********* -0.50", "closes 1 after 4",
                                        "opens 2 Bessel line 29", "row 2 995.000 -0.17",
                                        "row 2 1000.000 -Inf", "closes 2 after 2"}));

    // Only the second report's rows; the first is counted, not read.
    recording chosen;
    ASSERT_TRUE(read_piecewise(at("two.txt"), chosen.sink([](long n) { return n == 2; }), error));
    EXPECT_EQ(chosen.calls,
              (std::vector<std::string>{"opens 1 Butterworth line 4", "closes 1 after 4",
                                        "opens 2 Bessel line 29", "row 2 995.000 -0.17",
                                        "row 2 1000.000 -Inf", "closes 2 after 2"}));
}

TEST_F(Streaming, AFaultInARowIsFoundWithoutARowCallback) {
    auto lines = lines_of(small_bandpass);
    lines[21][36] = 'x';
    recording checking;
    read_error error;
    EXPECT_FALSE(
        read_stored_reports(join_lines(lines, "\r\n"), checking.sink(nullptr, false), error));
    EXPECT_EQ(error.line, 22);
    EXPECT_NE(error.message.find("loss field (columns 32-38) reads '  -0.x1'"), std::string::npos)
        << error.message;
}

TEST_F(Streaming, TwoPassesOverOneOpenFile) {
    write_file(at("two.txt"), small_bandpass + small_both);
    report_file file;
    std::string error;
    ASSERT_TRUE(open_report_file(at("two.txt"), file, error)) << error;
    std::vector<report_summary> reports;
    ASSERT_TRUE(check_report_file(file, reports, error)) << error;
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].rows, 4);
    EXPECT_EQ(reports[0].header.table, report_design::bandpass);
    EXPECT_EQ(reports[1].rows, 2);
    EXPECT_EQ(reports[1].header.table, report_design::both);
    EXPECT_EQ(reports[1].header.poles.value, 3.0);
    // The second pass reads from the start again.
    recording second;
    ASSERT_TRUE(read_report_file(file, reports, second.sink(), error)) << error;
    EXPECT_EQ(second.calls.size(), 10u);
    close_report_file(file);
    EXPECT_EQ(file.fd, -1);
    EXPECT_EQ(no_such_report(file, 2, 3), at("two.txt") + " holds 2 reports; there is no report 3");
}

TEST_F(Streaming, FilesThatCannotBeReadOrHoldAFault) {
    std::filesystem::create_directory(at("folder"));
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    auto lines = lines_of(small_bandpass);
    lines[21][36] = 'x';
    write_file(at("damaged.txt"), join_lines(lines, "\r\n"));
    write_file(at("none.txt"), "no report here\r\n");

    struct fault {
        std::string name;
        bool opens;
        std::string says;
    } const faults[] = {
        {at("missing.txt"), false,
         "cannot open '" + at("missing.txt") + "': No such file or directory"},
        {at("folder"), false, "cannot read '" + at("folder") + "': it is a directory"},
        // Devices and pipes are refused at once: /dev/zero would never end,
        // and a pipe cannot be read twice.
        {"/dev/zero", false,
         "cannot read '/dev/zero': it is a character device, not a regular file"},
        {"/dev/null", false,
         "cannot read '/dev/null': it is a character device, not a regular file"},
        {at("fifo"), false,
         "cannot read '" + at("fifo") + "': it is a named pipe, not a regular file"},
        {at("damaged.txt"), true, at("damaged.txt") + ":22: malformed table row"},
        {at("none.txt"), true, at("none.txt") + ": no report in the file"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        report_file file;
        std::string error;
        std::vector<report_summary> reports;
        EXPECT_EQ(open_report_file(f.name, file, error), f.opens);
        if (f.opens) {
            EXPECT_FALSE(check_report_file(file, reports, error));
        }
        EXPECT_TRUE(error.starts_with(f.says)) << error;
        close_report_file(file);
    }
}

}  // namespace
}  // namespace brantover::tools::testing
