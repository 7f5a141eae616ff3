// A full-wave model script run from the design tool (--em-correct): Debian's
// python3 with openEMS found, the script run in its own folder with its
// messages in a log beside it, and nothing left behind by the runs.
//
// Every program started here (the probe for openEMS, a run) is the child of
// a small keeper process that leads a process group of its own: whatever
// the program starts (openEMS's messages copied by tee, anything else) is
// in that group. The group is ended with the program's end, with a signal
// that stops the tool, and with the tool's own end however it comes (kill
// -9 included: the keeper sees the tool's end of a pipe close). Only what
// leaves the group on purpose (a new session) escapes it.
#pragma once

#include <array>
#include <csignal>
#include <string>

namespace brantover::fullwave {

// The signals that stop a tool (SIGINT, SIGTERM, SIGHUP), caught for as
// long as this lives: the first one is kept, and the program running ends at
// once with everything it started, so that the tool can remove what it made,
// write nothing and say why it stopped. Nothing new is started after it.
class stop_signals {
  public:
    stop_signals();  // a stop kept from before is forgotten
    ~stop_signals();
    stop_signals(const stop_signals&) = delete;
    stop_signals& operator=(const stop_signals&) = delete;

  private:
    std::array<struct sigaction, 3> before_{};
};

// The signal that stopped the tool while a stop_signals lived; 0 for none.
int stopping_signal();

// "SIGTERM", "SIGINT", ... for a signal's number.
std::string signal_name(int signal);

// The first of python3 on PATH and /usr/bin/python3 that imports openEMS's
// Python interface (another python3 may come first on PATH without it).
// False with one line saying what to install, or that a signal stopped the
// search.
bool find_openems_python(std::string& python, std::string& error);

// A private folder for the runs, removed with everything in it when this
// goes.
class run_folder {
  public:
    run_folder() = default;
    ~run_folder();
    run_folder(const run_folder&) = delete;
    run_folder& operator=(const run_folder&) = delete;
    // Made under the system's folder for temporary files; false with one line.
    bool make(std::string& error);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Runs `python` on `folder`/model.py, its output to `folder`/run.log, and
// waits for it. False with one line (the log's last line) when it does not
// end with status 0, or when a signal stopped it.
bool run_model_script(const std::string& python, const std::string& folder, std::string& error);

}  // namespace brantover::fullwave
