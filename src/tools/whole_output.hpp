// Output that appears whole or not at all.
//
// A tool's output files are written as unnamed files (Linux O_TMPFILE) in the
// folders of their names: nothing of them can be seen while they are written,
// and nothing is left behind whatever ends the tool, SIGKILL included. Only
// when every file is written and on disk does the tool's text go to standard
// output, and only when standard output has taken it do the files take their
// names. A failure at any step leaves every named file as it was.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "shared/unique_fd.hpp"

namespace brantover::tools {

class output_file {
  public:
    output_file() = default;
    // An unnamed file that was not put in place vanishes with its descriptor.
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    // Checks the name `path` and opens the unnamed file that will take it.
    // Refused with one line naming the file ("cannot write 'x': ..."): an
    // existing name that is not a regular file (a device, a named pipe, a
    // socket, a folder), a file the user may not write, a folder that is
    // missing or may not be written. A symbolic link to a file is followed:
    // the file it leads to is replaced and the link stays; unless not
    // `follow_link`, when a link is refused (a file in a folder the tool
    // fills with its own files is never written through a link).
    bool open(const std::string& path, std::string& error, bool follow_link = true);

    // Appends to the file. Written out in pieces; a fault is kept and
    // reported by finish_outputs.
    void write(std::string_view data);

    const std::string& path() const { return path_; }

    // A write has failed (a full disk): what follows is not written, and
    // finish_outputs reports the fault.
    bool failed() const { return fault_ != 0; }

  private:
    friend bool finish_outputs(const std::vector<output_file*>& files, std::ostream& out,
                               std::string_view text, std::string& error);
    void write_out();
    bool fail(std::string& error, const std::string& why) const;
    bool put_in_place(std::string& error);

    std::string path_;    // as given
    std::string target_;  // the name it takes: path_, or the file a link leads to
    unique_fd fd_;
    std::string named_temp_;  // where the file system has no unnamed files: a hidden name beside
    std::string buffer_;
    int fault_ = 0;  // errno of the first write that failed
};

// Finishes a tool's output: the content of every file written and on disk,
// then `text` written to `out` and flushed, then every file put in place
// under its name, replacing a file of that name at once (the replaced file's
// permissions, and its owner where the user may keep it, are kept). On a
// fault returns false with one line ("cannot write 'x': No space left on
// device", "cannot write to standard output"); no named file has changed
// unless standard output had already taken the text.
bool finish_outputs(const std::vector<output_file*>& files, std::ostream& out,
                    std::string_view text, std::string& error);

// Gives each of the descriptors 0, 1 and 2 that is closed a stand-in that
// refuses writes (/dev/null opened for reading), so that no file the tool
// opens takes the number of standard output and receives its text, and a
// write to a closed standard output fails as it should. Called first in main.
void hold_standard_descriptors();

}  // namespace brantover::tools
