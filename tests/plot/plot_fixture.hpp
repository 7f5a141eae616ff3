// brantover-plot run in-process on stored reports made by the program itself.
#pragma once

#include <algorithm>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "plot/plot_tool.hpp"
#include "plot/report_csv.hpp"
#include "tools/report_fixture.hpp"

namespace brantover::plot::testing {

using namespace brantover::tools::testing;

// A whole report's table as the tool writes it after the lines that name the
// filter: the header row, then one line per table row.
inline std::string report_csv(const stored_report& report) {
    std::string csv = csv_header(report.header) + "\n";
    for (const auto& row : report.rows) append_csv_row(csv, report.header, row);
    return csv;
}

// The picture of a report held in memory, as the tool makes it from the
// checking pass and the reading pass.
inline picture picture_of(const stored_report& r) {
    picture p = single_picture(1, {r.header, long(r.rows.size())});
    prepare_picture(p);
    for (const auto& row : r.rows) add_row(p, 0, row);
    finish_picture(p);
    return p;
}

// A CSV as a reader that skips the lines beginning with '#' sees it.
inline std::string table_of(const std::string& csv) {
    std::string table;
    std::istringstream in(csv);
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with('#')) table += line + "\n";
    return table;
}

struct tool_result {
    int status = -1;
    std::string out, err;
    long peak_kb = 0;  // peak resident memory of the executable, when run as one
};

// Runs the brantover-plot executable with `args` (no shell between) in the
// folder `dir`, after the words of `prefix` (a program that runs it); its
// output goes through files in `dir`.
inline tool_result run_plot(const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::vector<std::string>& prefix = {}) {
    const std::string out = (dir / ".stdout").string(), err = (dir / ".stderr").string();
    std::vector<char*> argv;
    for (const auto& p : prefix) argv.push_back(const_cast<char*>(p.c_str()));
    argv.push_back(const_cast<char*>(BRANTOVER_PLOT_EXE));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    tool_result r;
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    r.peak_kb = usage.ru_maxrss;
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

// A stand-in for gnuplot: a shell script under that name in its own folder.
inline std::string fake_gnuplot(const std::filesystem::path& folder, const std::string& body) {
    std::filesystem::create_directories(folder);
    write_file(folder / "gnuplot", "#!/bin/sh\n" + body);
    std::filesystem::permissions(folder / "gnuplot", std::filesystem::perms::owner_all);
    return folder.string();
}

// A stand-in for gnuplot that keeps the script it is given in `script` and
// draws a picture of one line.
inline std::string recording_gnuplot(const std::filesystem::path& folder,
                                     const std::filesystem::path& script) {
    return fake_gnuplot(folder, "cat >'" + script.string() + "'\necho '<svg/>'\n");
}

struct plot_folder : report_folder {
    // brantover-plot in-process; `path` is where it looks for gnuplot.
    tool_result tool(const std::vector<std::string>& args,
                     const std::string& path = default_path()) {
        std::ostringstream out, err;
        tool_result r;
        r.status = run_plot_tool(args, out, err, path);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    // The gnuplot session brantover-plot gives for `args` (with -o added).
    std::string script_of(std::vector<std::string> args) {
        const std::string gnuplot = recording_gnuplot(at("gnuplot-bin"), at("script.gp"));
        args.insert(args.end(), {"-o", at("out.svg")});
        const tool_result r = tool(args, gnuplot);
        require(r.status == 0, "brantover-plot failed: " + r.err);
        return read_file(at("script.gp"));
    }

    // brantover-plot refuses `args` (given -o out.svg unless they name a
    // picture or ask for CSV) with one line holding `says` and draws
    // nothing.
    void expect_refused(std::vector<std::string> args, const std::string& says) {
        const std::string drawing = fake_gnuplot(at("drawing"), "cat >/dev/null\necho '<svg/>'\n");
        if (std::find(args.begin(), args.end(), "-o") == args.end() &&
            std::find(args.begin(), args.end(), "--csv") == args.end())
            args.insert(args.end(), {"-o", at("out.svg")});
        const tool_result r = tool(args, drawing);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("brantover-plot: ")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(at("out.svg")));
    }

    static std::string default_path() {
        const char* p = std::getenv("PATH");
        return p ? p : "";
    }
};

}  // namespace brantover::plot::testing
