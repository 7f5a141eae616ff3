// Linking an unnamed file to its name.
#include "shared/put_in_place.hpp"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace brantover {

namespace {

// Links `fd` to `path`: through /proc, or without it by the descriptor
// itself, which needs the capability to read any folder.
int link_as(int fd, int at, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), at, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0 &&
        ::linkat(fd, "", at, path.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    return errno;
}

}  // namespace

int put_in_place(int fd, int at, const std::string& path) {
    int err = link_as(fd, at, path);
    if (err != EEXIST) return err;
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    for (int k = 0; k < 100; ++k) {
        const std::string passing =
            folder + ".brantover-" + std::to_string(::getpid()) + "-" + std::to_string(k);
        err = link_as(fd, at, passing);
        if (err == EEXIST) continue;
        if (err != 0) return err;
        if (::renameat(at, passing.c_str(), at, path.c_str()) == 0) return 0;
        err = errno;
        ::unlinkat(at, passing.c_str(), 0);
        return err;
    }
    return EEXIST;
}

}  // namespace brantover
