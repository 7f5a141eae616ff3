// What the storage tests share: the built program storing its reports, and
// the folder it stores them in.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "process_fixture.hpp"
#include "support/files.hpp"

namespace brantover::testing {

inline const std::string storage_line = "Output data stored in User filename: ";
inline const std::string menu = "OPERATION selected = ";

// A re-run (menu choice 1) of the analysis with its defaults, stored under `name`.
inline std::string stored_rerun(const char* name) {
    return "1\n" + lines({"", "", "", "", "1", name});
}

// The defaults' filter analysed from 900 to 1100 MHz in steps of `step`,
// stored under `name`: long enough, at small steps, to fill the console pipe.
inline std::string stored_sweep(const char* step, const char* name) {
    return lines({"", "", "", "", "", "", "", "", "", "", step, "", "1", name});
}

// The names in the work folder besides the test's own (.stdin, .stderr ...).
inline std::vector<std::string> files_in(const std::filesystem::path& dir) {
    std::vector<std::string> names = names_in(dir);
    std::erase_if(
        names, [](const std::string& n) { return n == "Brantover.DEF" || n.starts_with(".std"); });
    return names;
}

struct StorageFaultsTest : ProcessTest {
    // Plays all of `answers` with every file the program writes limited to
    // `limit` bytes (the file system refuses a write beyond it); the console
    // is a pipe, which no such limit touches.
    process_result play_limited(const std::string& answers, rlim_t limit) {
        const conversation c = start_conversation();
        const rlimit lim{limit, limit};
        EXPECT_EQ(prlimit(c.pid, RLIMIT_FSIZE, &lim, nullptr), 0);
        put(c.to, answers);
        close(c.to);
        process_result r;
        r.out = read_to_end(c.from);
        close(c.from);
        const int wstatus = finish(c.pid);
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        r.err = file(".stderr");
        return r;
    }

    // A run started on `answers` (by the words of `prefix`, if any) and held
    // in the middle of a report: the test has read its console up to the
    // `header`-th report's header and reads no further, so that the run
    // waits for the full console pipe, part of the report in its file.
    conversation held_in_report(const std::string& answers, std::size_t header,
                                std::string& console, std::vector<std::string> prefix = {}) {
        const conversation c = start_conversation(std::move(prefix));
        put(c.to, answers);
        EXPECT_TRUE(read_past(c.from, console, "Unloaded Q  =   1000.\r\n", header));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return c;
    }

    // Ends a run held in the middle of a report with `signal`; its wait status.
    static int end_held(const conversation& c, int signal) {
        kill(c.pid, signal);
        const int wstatus = finish(c.pid);
        close(c.to);
        close(c.from);
        return wstatus;
    }
};

// Whether the tests may start a program in a network namespace of its own
// (as root, where the system allows it).
inline bool other_namespaces_available() {
    static const bool available = std::system("unshare -n true >/dev/null 2>&1") == 0;
    return available;
}

}  // namespace brantover::testing
