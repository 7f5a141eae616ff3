// A full-wave model script run from the design tool (--em-correct): Debian's
// python3 with openEMS found, the script run in its own folder with its
// messages in a log beside it, and nothing left behind by the runs.
#pragma once

#include <string>

namespace brantover::fullwave {

// The first of python3 on PATH and /usr/bin/python3 that imports openEMS's
// Python interface (another python3 may come first on PATH without it).
// False with one line saying what to install.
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
// end with status 0.
bool run_model_script(const std::string& python, const std::string& folder, std::string& error);

}  // namespace brantover::fullwave
