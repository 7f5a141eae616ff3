// Opening a Touchstone file: only a regular file is read, for a device or a
// pipe may never end, and a named pipe that nobody writes to would block.
#include "tools/touchstone_file.hpp"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "tools/file_kind.hpp"

namespace brantover::tools {

bool read_touchstone_file(const std::string& name, const touchstone_sink& sink,
                          touchstone_summary& summary, std::string& error) {
    struct stat st {};
    const unique_fd fd = open_regular_file(name, st, error);
    if (!fd) return false;
    read_error bad;
    if (read_touchstone(name, fd.get(), sink, summary, bad)) return true;
    error = name + (bad.line > 0 ? ":" + std::to_string(bad.line) : "") + ": " + bad.message;
    return false;
}

}  // namespace brantover::tools
