// The built program as a process, started by the tests: with its answers in
// a file or in conversation through pipes, as an unprivileged user where
// permissions must count, and with every signal at its default disposition.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "program_fixture.hpp"
#include "support/precondition.hpp"

extern char** environ;

namespace brantover::testing {

struct process_result {
    int status = -1;
    std::string out, err;
};

struct ProcessTest : work_folder {
    // Runs the program in the work folder with `input` as standard input;
    // `unprivileged` drops root, for whom no file is read-only.
    process_result run(const std::string& input, bool unprivileged = false,
                       const char* stdout_path = nullptr) {
        return run_under(unprivileged ? as_unprivileged() : std::vector<std::string>{}, input,
                         stdout_path);
    }

    // The words that run a program as an unprivileged user, when the tests
    // run as root.
    static std::vector<std::string> as_unprivileged(const char* uid = "65534") {
        if (geteuid() != 0) return {};
        return {"/usr/bin/setpriv", std::string("--reuid=") + uid, "--regid=65534",
                "--clear-groups"};
    }

    // Runs the program as `run` does, started by the program and arguments
    // of `prefix` (setpriv, unshare, ...).
    process_result run_under(std::vector<std::string> prefix, const std::string& input,
                             const char* stdout_path = nullptr) {
        const char* exe = BRANTOVER_EXE;
        write_file(dir / ".stdin", input);
        std::vector<std::string> args = std::move(prefix);
        args.insert(args.end(), {exe, "arguments", "--are-ignored"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        const std::string in = (dir / ".stdin").string(), out = (dir / ".stdout").string(),
                          err = (dir / ".stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, stdout_path ? stdout_path : out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0666);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0666);
        // The program takes its working folder from where it is started.
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        std::filesystem::current_path(before);
        posix_spawn_file_actions_destroy(&actions);
        // No process: waiting for pid 0 would wait for any child of the test.
        brantover::testing::require(spawned == 0,
                                    std::string("posix_spawn of ") + argv[0] + " failed");
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        process_result r;
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        r.out = stdout_path ? "" : file(".stdout");
        r.err = file(".stderr");
        return r;
    }

    // Lets the unprivileged user into the folder.
    void open_to_all() { chmod(dir.c_str(), 0777); }

    // Starts the program in the work folder with the standard descriptors
    // the actions give it, and with every signal at its default disposition,
    // so that what the program does about a signal is its own doing.
    pid_t start(posix_spawn_file_actions_t& actions, std::vector<std::string> prefix = {}) {
        std::vector<std::string> args = std::move(prefix);
        args.push_back(BRANTOVER_EXE);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attr, &all);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
        std::filesystem::current_path(before);
        posix_spawnattr_destroy(&attr);
        // No process, no pid: signalling pid 0 would reach the test itself.
        brantover::testing::require(spawned == 0 && pid > 0,
                                    std::string("posix_spawn of ") + argv[0] + " failed");
        return pid;
    }

    // The wait status of a started program.
    static int finish(pid_t pid) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        return wstatus;
    }

    // The program in conversation with the test: its standard input and
    // output are pipes whose other ends the test holds, its standard error
    // goes to the file .stderr.
    struct conversation {
        pid_t pid = -1;
        int to = -1;    // the program's standard input
        int from = -1;  // the program's standard output
    };

    conversation start_conversation(std::vector<std::string> prefix = {}) {
        int in[2], out[2];
        // Without the pipes the descriptors below would be any numbers.
        brantover::testing::require(pipe(in) == 0 && pipe(out) == 0, "the console's pipes");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string err = (dir / ".stderr").string();
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0666);
        for (const int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        conversation c;
        c.pid = start(actions, std::move(prefix));
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        c.to = in[1];
        c.from = out[0];
        return c;
    }
};

inline std::size_t count(const std::string& s, const std::string& piece) {
    std::size_t n = 0;
    for (auto at = s.find(piece); at != std::string::npos; at = s.find(piece, at + 1)) ++n;
    return n;
}

// Reads from `fd` until what was read ends with the `times`-th `tail` (a
// prompt the program waits at); false at the end of the output or when
// nothing has come for a long while (the program hangs).
inline bool read_until(int fd, std::string& got, const std::string& tail, std::size_t times = 1) {
    while (!got.ends_with(tail) || count(got, tail) < times) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        got.append(buf, std::size_t(n));
    }
    return true;
}

// Reads from `fd` until `text` has come `times` times, wherever it stands in
// what was read (the program goes on writing after it).
inline bool read_past(int fd, std::string& got, const std::string& text, std::size_t times = 1) {
    while (count(got, text) < times) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        got.append(buf, std::size_t(n));
    }
    return true;
}

// Everything the program writes to `fd` until it closes it; empty when
// nothing comes for a long while (the program hangs).
inline std::string read_to_end(int fd) {
    std::string got;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) return {};
        char buf[65536];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return got;
        got.append(buf, std::size_t(n));
    }
}

// Writes all of `text` to `fd`.
inline void put(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        ASSERT_GT(n, 0);
        done += std::size_t(n);
    }
}

// Every question of a filter and an analysis pass on its defaults, the
// report stored under `name`.
inline std::string stored_pass(const char* name) {
    return lines({"", "", "", "", "", "", "", "", "", "", "", "", "1", name});
}

inline const std::string defaults_run = lines({"", "", "", "", "", "", "", "", "", "", "", "", ""});

}  // namespace brantover::testing
