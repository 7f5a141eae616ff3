// The kinds of file a name can lead to.
#include "tools/file_kind.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace brantover::tools {

namespace {

bool not_regular(const std::string& name, const struct stat& st, std::string& error) {
    if (S_ISREG(st.st_mode)) return false;
    error = "cannot read '" + name + "': it is " + kind_of_file(st.st_mode) +
            (S_ISDIR(st.st_mode) ? "" : ", not a regular file");
    return true;
}

}  // namespace

std::string kind_of_file(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

unique_fd open_regular_file(const std::string& name, struct stat& st, std::string& error) {
    if (::stat(name.c_str(), &st) == 0 && not_regular(name, st, error)) return {};
    unique_fd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        error = "cannot open '" + name + "': " + std::strerror(errno);
        return {};
    }
    if (::fstat(fd.get(), &st) != 0) {
        error = "cannot read '" + name + "': " + std::strerror(errno);
        return {};
    }
    if (not_regular(name, st, error)) return {};
    return fd;
}

}  // namespace brantover::tools
