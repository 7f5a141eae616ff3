// Opening a Touchstone file: only a regular file is read, for a device or a
// pipe may never end, and a named pipe that nobody writes to would block.
#include "tools/touchstone_file.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brantover::tools {

namespace {

struct open_file {
    int fd;
    ~open_file() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

bool read_touchstone_file(const std::string& name, const touchstone_sink& sink,
                          touchstone_summary& summary, std::string& error) {
    const open_file file{::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) {
        error = "cannot open '" + name + "': " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        error = "cannot read '" + name + "': " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "cannot read '" + name +
                "': " + (S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file");
        return false;
    }
    read_error bad;
    if (read_touchstone(name, file.fd, sink, summary, bad)) return true;
    error = name + (bad.line > 0 ? ":" + std::to_string(bad.line) : "") + ": " + bad.message;
    return false;
}

}  // namespace brantover::tools
