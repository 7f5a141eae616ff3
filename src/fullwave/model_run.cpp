#include "fullwave/model_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

extern char** environ;

namespace brantover::fullwave {

namespace {

// The run in progress, for the signal handlers: a signal that would end
// the tool ends the run first, so that the tool can remove what the run
// left and say why it stopped.
volatile std::sig_atomic_t running_child = 0;
volatile std::sig_atomic_t stopped_by = 0;

extern "C" void forward_signal(int signal) {
    stopped_by = signal;
    if (running_child > 0) ::kill(pid_t(running_child), signal);
}

// The signals that end a tool, forwarded to the run while it runs.
class forwarding {
  public:
    forwarding() {
        struct sigaction forward {};
        forward.sa_handler = forward_signal;
        sigemptyset(&forward.sa_mask);
        for (std::size_t k = 0; k < signals.size(); ++k)
            ::sigaction(signals[k], &forward, &before_[k]);
    }
    ~forwarding() {
        for (std::size_t k = 0; k < signals.size(); ++k)
            ::sigaction(signals[k], &before_[k], nullptr);
    }
    forwarding(const forwarding&) = delete;
    forwarding& operator=(const forwarding&) = delete;

  private:
    static constexpr std::array<int, 3> signals{SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> before_{};
};

// Runs argv with standard output and error to `log` (or nowhere) and
// TMPDIR set to `temporary` (or as it is), and returns its exit status, -1
// when it could not start or ended by a signal.
int spawn_and_wait(const std::vector<std::string>& argv, const std::string& log,
                   const std::string& temporary = "") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const char* to = log.empty() ? "/dev/null" : log.c_str();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, to, O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The run's own temporary files (openEMS's) go where the tool removes them.
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e)
        if (temporary.empty() || std::strncmp(*e, "TMPDIR=", 7) != 0) variables.emplace_back(*e);
    if (!temporary.empty()) variables.push_back("TMPDIR=" + temporary);
    std::vector<char*> env;
    for (std::string& v : variables) env.push_back(v.data());
    env.push_back(nullptr);

    const forwarding signals;
    stopped_by = 0;
    pid_t child = 0;
    const int started = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    running_child = child;
    // A signal that came between the spawn and here is passed on now.
    if (stopped_by != 0) ::kill(child, stopped_by);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) {
            status = -1;
            break;
        }
    running_child = 0;
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string last_line(const std::string& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
    if (last.size() > 200) last = last.substr(0, 200) + "...";
    return last;
}

}  // namespace

bool find_openems_python(std::string& python, std::string& error) {
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (spawn_and_wait({candidate, "-c", "import openEMS, CSXCAD, numpy"}, "") == 0) {
            python = candidate;
            return true;
        }
    error =
        "--em-correct runs the full-wave model in openEMS, whose Python interface no python3 "
        "here imports (Debian: apt install python3-openems)";
    return false;
}

run_folder::~run_folder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

bool run_folder::make(std::string& error) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string name = (ec ? std::filesystem::path("/tmp") : base) / "brantover-em-XXXXXX";
    if (!::mkdtemp(name.data())) {
        error = "cannot make a folder for the full-wave runs in " +
                name.substr(0, name.size() - 6) + "...: " + std::strerror(errno);
        return false;
    }
    path_ = name;
    return true;
}

bool run_model_script(const std::string& python, const std::string& folder, std::string& error) {
    const std::string log = folder + "/run.log";
    const int status = spawn_and_wait({python, folder + "/model.py"}, log, folder);
    if (stopped_by != 0) {
        const char* name = ::sigabbrev_np(stopped_by);
        error = "the full-wave run was stopped by " +
                (name ? "SIG" + std::string(name) : std::string("a signal"));
        return false;
    }
    if (status == 0) return true;
    const std::string why = last_line(log);
    error = "the full-wave run ended " +
            (status < 0 ? std::string("without an exit status")
                        : "with status " + std::to_string(status)) +
            (why.empty() ? std::string() : ": " + why);
    return false;
}

}  // namespace brantover::fullwave
