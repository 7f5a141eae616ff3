#include "fullwave/model_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "shared/unique_fd.hpp"
#include "tools/program_path.hpp"

extern char** environ;

namespace brantover::fullwave {

namespace {

constexpr std::array<int, 3> stop_set{SIGINT, SIGTERM, SIGHUP};

// For the handler: the process group of the program running (its keeper's
// process id; 0 while none runs) and the signal that stopped the tool.
volatile std::sig_atomic_t running_group = 0;
volatile std::sig_atomic_t stopped_by = 0;

extern "C" void stop_on_signal(int signal) {
    if (stopped_by == 0) stopped_by = signal;
    if (running_group > 0) ::kill(-pid_t(running_group), SIGKILL);
}

// A program to start, all of it made before the fork: the keeper may call
// nothing that allocates.
struct program_call {
    std::string file;  // its full name
    std::vector<std::string> words, variables;
    std::vector<char*> argv, envp;
    std::string output;  // its standard output and error
};

// The keeper, in the child of fork: from here on only calls that are safe
// in a child of a process that may have threads. It leads a process group,
// starts the program in it, and ends the whole group when the program ends
// (its status sent to the tool on `report` first) or when the tool ends
// (`life` reads its end).
[[noreturn]] void keep(const program_call& call, int life, int tool_end_of_life, int report,
                       const sigset_t& mask, pid_t tool) {
    ::setpgid(0, 0);
    ::close(tool_end_of_life);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (const int s : stop_set) ::sigaction(s, &plain, nullptr);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    const pid_t keeper = ::getpid();
    const pid_t run = ::fork();
    if (run == 0) {
        // Ended with its keeper, should the keeper be killed alone; a keeper
        // gone before this line was reached is seen as a new parent.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != keeper) ::_exit(127);
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = ::open(call.output.c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
            ::dup2(out, STDERR_FILENO) < 0)
            ::_exit(127);
        ::execve(call.file.c_str(), call.argv.data(), call.envp.data());
        ::_exit(127);
    }
    if (run > 0) {
        // The status is sent to a tool that may be gone.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, nullptr);
        const int exited = int(::syscall(SYS_pidfd_open, run, 0));
        if (exited >= 0) {
            pollfd watch[2] = {{life, POLLIN, 0}, {exited, POLLIN, 0}};
            while (::poll(watch, 2, -1) < 0 && errno == EINTR) {
            }
            if (watch[1].revents == 0) ::kill(0, SIGKILL);  // the tool is gone
        } else {
            // A kernel without process descriptors: the keeper ends with the
            // tool, and the program with its keeper.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != tool) ::kill(0, SIGKILL);
        }
        int status = 0;
        while (::waitpid(run, &status, 0) < 0 && errno == EINTR) {
        }
        [[maybe_unused]] const ssize_t sent = ::write(report, &status, sizeof status);
    }
    ::kill(0, SIGKILL);  // what the program left running in its group, and the keeper
    ::_exit(127);
}

// Runs `call` and returns its wait status; -1 when it could not start, was
// stopped by a signal, or the tool was stopped before it.
int run_and_wait(program_call& call) {
    for (std::string& w : call.words) call.argv.push_back(w.data());
    call.argv.push_back(nullptr);
    for (std::string& v : call.variables) call.envp.push_back(v.data());
    call.envp.push_back(nullptr);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    unique_fd life_read(ends[0]), life_write(ends[1]);
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    unique_fd report_read(ends[0]), report_write(ends[1]);

    // No signal is taken between the fork and the group's being known to
    // the handler: one that comes meanwhile ends the group when let through.
    sigset_t all, before;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &before);
    if (stopped_by != 0) {
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        return -1;
    }
    const pid_t tool = ::getpid();
    const pid_t keeper = ::fork();
    if (keeper == 0)
        keep(call, life_read.get(), life_write.get(), report_write.get(), before, tool);
    if (keeper > 0) {
        ::setpgid(keeper, keeper);  // the group is there before the handler may end it
        running_group = keeper;
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (keeper < 0) return -1;
    life_read.reset();
    report_write.reset();

    // The keeper's end is waited for without taking its process id away, so
    // that the handler never signals a group of that number that is no
    // longer the keeper's.
    siginfo_t ended{};
    while (::waitid(P_PID, id_t(keeper), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    running_group = 0;
    int keeper_status = 0;
    while (::waitpid(keeper, &keeper_status, 0) < 0 && errno == EINTR) {
    }
    int status = 0;
    ssize_t got = 0;
    while ((got = ::read(report_read.get(), &status, sizeof status)) < 0 && errno == EINTR) {
    }
    return got == ssize_t(sizeof status) ? status : -1;
}

// Runs argv with standard output and error to `log` (or nowhere) and
// TMPDIR set to `temporary` (or as it is), and returns its exit status, -1
// when it could not start, ended by a signal or was stopped.
int spawn_and_wait(const std::vector<std::string>& argv, const std::string& log,
                   const std::string& temporary = "") {
    program_call call;
    const char* path = std::getenv("PATH");
    call.file = argv[0].find('/') != std::string::npos
                    ? argv[0]
                    : tools::find_on_path(argv[0], path ? path : "/bin:/usr/bin");
    if (call.file.empty()) return -1;
    call.words = argv;
    call.output = log.empty() ? "/dev/null" : log;
    // The run's own temporary files (openEMS's) go where the tool removes them.
    for (char** e = environ; *e; ++e)
        if (temporary.empty() || std::strncmp(*e, "TMPDIR=", 7) != 0)
            call.variables.emplace_back(*e);
    if (!temporary.empty()) call.variables.push_back("TMPDIR=" + temporary);
    const int status = run_and_wait(call);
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

stop_signals::stop_signals() {
    stopped_by = 0;
    struct sigaction stop {};
    stop.sa_handler = stop_on_signal;
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    for (std::size_t k = 0; k < stop_set.size(); ++k) ::sigaction(stop_set[k], &stop, &before_[k]);
}

stop_signals::~stop_signals() {
    for (std::size_t k = 0; k < stop_set.size(); ++k)
        ::sigaction(stop_set[k], &before_[k], nullptr);
}

int stopping_signal() { return stopped_by; }

std::string signal_name(int signal) {
    const char* name = ::sigabbrev_np(signal);
    return name ? "SIG" + std::string(name) : "signal " + std::to_string(signal);
}

bool find_openems_python(std::string& python, std::string& error) {
    for (const char* candidate : {"python3", "/usr/bin/python3"}) {
        const int status = spawn_and_wait({candidate, "-c", "import openEMS, CSXCAD, numpy"}, "");
        if (stopped_by != 0) {
            error = "the search for openEMS was stopped by " + signal_name(stopped_by);
            return false;
        }
        if (status == 0) {
            python = candidate;
            return true;
        }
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
        error = "the full-wave run was stopped by " + signal_name(stopped_by);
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
