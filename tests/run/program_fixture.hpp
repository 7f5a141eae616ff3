// Playing whole sessions of the program in-process, in a folder of their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run/driver.hpp"
#include "support/files.hpp"

namespace brantover::testing {

// The shipped example defaults file, byte for byte: Chebyshev 0.05 dB,
// 1000 MHz, 50 MHz wide, 5 resonators, Q 1000, 900 to 1100 MHz in steps of
// 5 MHz, stored as filter.txt.
inline const std::string example_defaults = read_file(BRANTOVER_EXAMPLE_DEF);

// The date and time every session of these tests sees: 9 December 2014, 14:03:07.
inline date_time test_clock() { return {2014, 12, 9, 14, 3, 7}; }

struct run_result {
    int status = -1;
    std::string out, err;
};

// A fresh working folder holding a defaults file, removed afterwards.
struct work_folder : ::testing::Test {
    std::filesystem::path dir;

    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "brantover-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
        write_file(dir / "Brantover.DEF", example_defaults);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir, ec);
    }

    run_result play(const std::string& answers) {
        std::istringstream in(answers);
        std::ostringstream out, err;
        program_io io{in, out, err, test_clock, dir.string()};
        run_result r;
        r.status = run_program(io);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    std::string file(const std::string& name) { return read_file(dir / name); }
};

// The stored reports as the console showed them, one after another: what
// follows each file-name prompt (the header's first line end, which is the
// file's empty first line) up to and including the storage line.
inline std::string stored_on_console(const std::string& out) {
    const std::string prompt = "Enter your FILENAME for Output Data Storage: ";
    const std::string stored = "Output data stored in User filename: ";
    std::string reports;
    for (auto at = out.find(prompt); at != std::string::npos; at = out.find(prompt, at)) {
        at += prompt.size();
        const std::size_t line = out.find(stored, at);
        if (line == std::string::npos) break;
        const std::size_t end = out.find("\r\n", line) + 2;
        reports += out.substr(at, end - at);
        at = end;
    }
    return reports;
}

// Answers, one per line.
inline std::string lines(std::initializer_list<const char*> answers) {
    std::string s;
    for (const char* a : answers) s += std::string(a) + "\n";
    return s;
}

}  // namespace brantover::testing
