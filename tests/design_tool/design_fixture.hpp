// brantover-design run in-process and as an executable, on stored reports
// made by the program itself, and the Touchstone files it writes read back.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "design_tool/design_tool.hpp"
#include "tools/report_fixture.hpp"
#include "tools/touchstone_file.hpp"

namespace brantover::design_tool::testing {

using tools::testing::answers;
using tools::testing::filter_answers;
using tools::testing::lines_of;
using tools::testing::read_file;
using tools::testing::write_file;

struct tool_result {
    int status = -1;  // exit status, or minus the signal that ended it
    std::string out, err;
    long peak_kb = 0;  // peak resident memory of the executable, when run as one
};

// Where the executable's standard output goes.
enum class output_to { file, full_device, closed };

// Starts the brantover-design executable with `args` in the folder `dir`,
// after the words of `prefix` (a program that runs it, such as setpriv);
// standard error goes to dir/.stderr, standard output as `to` says
// (dir/.stdout for a file).
inline pid_t start_design(const std::filesystem::path& dir, const std::vector<std::string>& args,
                          output_to to = output_to::file,
                          const std::vector<std::string>& prefix = {}) {
    const std::string out = (dir / ".stdout").string(), err = (dir / ".stderr").string();
    std::vector<char*> argv;
    for (const auto& p : prefix) argv.push_back(const_cast<char*>(p.c_str()));
    argv.push_back(const_cast<char*>(BRANTOVER_DESIGN_EXE));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int o = to == output_to::file
                          ? ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666)
                      : to == output_to::full_device ? ::open("/dev/full", O_WRONLY)
                                                     : 1;
        if (o < 0 || e < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
        ::dup2(e, 2);
        if (to == output_to::closed)
            ::close(1);
        else
            ::dup2(o, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

// Waits for a started executable; what it wrote, and its peak memory.
inline tool_result finish_design(pid_t child, const std::filesystem::path& dir) {
    tool_result r;
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    r.out = read_file(dir / ".stdout");
    r.err = read_file(dir / ".stderr");
    r.peak_kb = usage.ru_maxrss;
    std::filesystem::remove(dir / ".stdout");
    std::filesystem::remove(dir / ".stderr");
    return r;
}

inline tool_result run_design(const std::filesystem::path& dir,
                              const std::vector<std::string>& args, output_to to = output_to::file,
                              const std::vector<std::string>& prefix = {}) {
    return finish_design(start_design(dir, args, to, prefix), dir);
}

// Numbers of a whitespace-separated line, or nothing when a word is none.
inline std::vector<double> numbers_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (std::string word; in >> word;) {
        char* end = nullptr;
        v.push_back(std::strtod(word.c_str(), &end));
        if (*end != '\0') return {};
    }
    return v;
}

// The data lines of a Touchstone text after its option line, each checked
// to hold 9 numbers; the comment lines before it are checked to begin with '!'.
inline std::vector<std::vector<double>> touchstone_rows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    bool options_seen = false;
    for (const std::string& line : lines_of(text)) {
        if (!options_seen) {
            if (line == "# MHZ S DB R 50") {
                options_seen = true;
            } else {
                brantover::testing::require(line.starts_with("!"), "not a comment: " + line);
            }
            continue;
        }
        rows.push_back(numbers_of(line));
        brantover::testing::require(rows.back().size() == 9, "not 9 numbers: " + line);
    }
    brantover::testing::require(options_seen, "no option line");
    return rows;
}

// The points of a Touchstone file, read by the shared reader.
inline std::vector<tools::s_parameters> touchstone_points(const std::string& file) {
    std::vector<tools::s_parameters> points;
    tools::touchstone_summary summary;
    std::string error;
    brantover::testing::require(
        tools::read_touchstone_file(
            file, [&](const tools::s_parameters& p) { points.push_back(p); }, summary, error),
        error);
    return points;
}

// One row of brantover-design's CSV.
struct csv_row {
    std::string quantity, i, j;
    double value = 0.0;
    std::string unit;
};

// The rows of a CSV text after its header; the realization's are those
// from housing_width on.
inline std::vector<csv_row> realization_rows(const std::string& csv) {
    std::vector<csv_row> rows;
    bool realization = false;
    for (const std::string& line : lines_of(csv)) {
        std::vector<std::string> f;
        std::size_t from = 0;
        for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos;
             from = comma + 1)
            f.push_back(line.substr(from, comma - from));
        f.push_back(line.substr(from));
        brantover::testing::require(f.size() == 5, "not 5 fields: " + line);
        realization = realization || f[0] == "housing_width";
        if (realization) rows.push_back({f[0], f[1], f[2], std::stod(f[3]), f[4]});
    }
    return rows;
}

// The answers of one stored filter; "" takes the example's default.
inline filter_answers filter_of(const char* design, const char* response, const char* n,
                                const char* f0 = "", const char* bw = "", const char* qu = "") {
    filter_answers a;
    a.design = design;
    a.response = response;
    a.n = n;
    a.f0 = f0;
    a.bw = bw;
    a.qu = qu;
    a.file = "r.txt";
    return a;
}

// A command line with more options after it.
inline std::vector<std::string> with(std::vector<std::string> args,
                                     const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct design_tool : tools::testing::report_folder {
    tool_result run(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        tool_result r;
        r.status = run_design_tool(args, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    // The example's report (Chebyshev 0.05 dB, n 5, 1000/50 MHz, Q 1000,
    // 900 to 1100 MHz by 5) stored as filter.txt.
    std::string example() {
        store(answers(filter_answers{}), "filter.txt");
        return at("filter.txt");
    }

    void expect_failure(const tool_result& r, const std::string& part) {
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("brantover-design: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    }
};

}  // namespace brantover::design_tool::testing
