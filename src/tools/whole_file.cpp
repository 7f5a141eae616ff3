// Whole-or-nothing files: a temporary file in the same folder, renamed into place.
#include "tools/whole_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace brantover::tools {

bool write_whole_file(const std::string& path, std::string_view content, std::string& error) {
    const std::filesystem::path target(path);
    const std::string temp_name =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    std::string temp = temp_name;
    const auto fail = [&](int code, bool remove) {
        error = "cannot write '" + path + "': " + std::strerror(code);
        if (remove) ::unlink(temp.c_str());
        return false;
    };
    if (target.filename().empty()) return fail(EISDIR, false);
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail(errno, false);

    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            return fail(code, true);
        }
        done += std::size_t(n);
    }
    if (::fchmod(fd, 0666 & ~mask) != 0 || ::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(code, true);
    }
    if (::close(fd) != 0) return fail(errno, true);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno, true);
    return true;
}

}  // namespace brantover::tools
