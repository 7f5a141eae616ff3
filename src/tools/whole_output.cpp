// Unnamed files put in place whole, after standard output has taken its text.
#include "tools/whole_output.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/put_in_place.hpp"
#include "tools/file_kind.hpp"

namespace brantover::tools {

namespace {

// Written out in pieces of this size.
constexpr std::size_t piece = 1 << 16;

// The folder of a file name; "." for a name without one.
std::string folder_of(const std::string& name) {
    const std::filesystem::path parent = std::filesystem::path(name).parent_path();
    return parent.empty() ? "." : parent.string();
}

// Every signal that can be held back is, while a file takes its name, so that
// no hidden name is left between the link and the rename.
struct signals_held {
    sigset_t before{};
    signals_held() {
        sigset_t all;
        ::sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &before);
    }
    ~signals_held() { ::sigprocmask(SIG_SETMASK, &before, nullptr); }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;
};

// Is `name` (not followed if a link) still a regular file or absent?
bool may_take(const std::string& name, std::string& why) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return true;
    if (S_ISREG(st.st_mode)) return true;
    why = "it is " + kind_of_file(st.st_mode) + ", not a regular file";
    return false;
}

}  // namespace

output_file::~output_file() {
    if (!named_temp_.empty()) ::unlink(named_temp_.c_str());
}

bool output_file::fail(std::string& error, const std::string& why) const {
    error = "cannot write '" + path_ + "': " + why;
    return false;
}

bool output_file::open(const std::string& path, std::string& error, bool follow_link) {
    path_ = path;
    target_ = path;
    bool replaces = false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode) && !follow_link)
            return fail(error, "it is a symbolic link, and no file is written through one here");
        if (S_ISLNK(st.st_mode)) {
            // Written through the link, as the shell's > would.
            if (::stat(path.c_str(), &st) != 0)
                return fail(error, errno == ENOENT ? "it is a symbolic link to a missing file"
                                                   : std::strerror(errno));
            char* real = ::realpath(path.c_str(), nullptr);
            if (real == nullptr) return fail(error, std::strerror(errno));
            target_ = real;
            std::free(real);
        }
        if (!S_ISREG(st.st_mode))
            return fail(error, "it is " + kind_of_file(st.st_mode) + ", not a regular file");
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
            return fail(error, std::strerror(errno));
        replaces = true;
    } else if (errno != ENOENT) {
        return fail(error, std::strerror(errno));
    }
    if (std::filesystem::path(target_).filename().empty())
        return fail(error, std::strerror(EISDIR));

    const std::string folder = folder_of(target_);
    fd_.reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!fd_ && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a hidden name beside, removed
        // on every way out but SIGKILL.
        std::string temp = (std::filesystem::path(folder) /
                            ("." + std::filesystem::path(target_).filename().string() + ".XXXXXX"))
                               .string();
        fd_.reset(::mkostemp(temp.data(), O_CLOEXEC));
        if (fd_) {
            named_temp_ = temp;
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd_.get(), 0666 & ~mask);
        }
    }
    if (!fd_) return fail(error, std::strerror(errno));
    if (replaces) {
        // The replaced file's owner where the user may give it (root may),
        // else its group where the user belongs to it; and its permissions.
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
            ::fchown(fd_.get(), st.st_uid, st.st_gid) != 0) {
            [[maybe_unused]] const int group_only = ::fchown(fd_.get(), uid_t(-1), st.st_gid);
        }
        if (::fchmod(fd_.get(), st.st_mode & 07777) != 0) return fail(error, std::strerror(errno));
    }
    buffer_.reserve(piece);
    return true;
}

void output_file::write(std::string_view data) {
    if (fault_ != 0) return;
    buffer_.append(data);
    if (buffer_.size() >= piece) write_out();
}

void output_file::write_out() {
    std::size_t done = 0;
    while (fault_ == 0 && done < buffer_.size()) {
        const ssize_t n = ::write(fd_.get(), buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fault_ = errno;
        if (n > 0) done += std::size_t(n);
    }
    buffer_.clear();
}

bool output_file::put_in_place(std::string& error) {
    std::string why;
    const signals_held held;
    if (!may_take(target_, why)) return fail(error, why);
    if (!named_temp_.empty()) {
        if (::rename(named_temp_.c_str(), target_.c_str()) != 0)
            return fail(error, std::strerror(errno));
        named_temp_.clear();
        return true;
    }
    const int err = brantover::put_in_place(fd_.get(), AT_FDCWD, target_);
    return err == 0 || fail(error, std::strerror(err));
}

bool finish_outputs(const std::vector<output_file*>& files, std::ostream& out,
                    std::string_view text, std::string& error) {
    for (output_file* f : files) {
        f->write_out();
        if (f->fault_ == 0 && ::fsync(f->fd_.get()) != 0) f->fault_ = errno;
        if (f->fault_ != 0) return f->fail(error, std::strerror(f->fault_));
    }
    out.write(text.data(), std::streamsize(text.size()));
    out.flush();
    if (!out) {
        error = "cannot write to standard output";
        return false;
    }
    for (output_file* f : files)
        if (!f->put_in_place(error)) return false;
    return true;
}

void hold_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            // The lowest free number: this one, the lower ones being open.
            const int stand_in = ::open("/dev/null", O_RDONLY);
            if (stand_in >= 0 && stand_in != fd) ::close(stand_in);
        }
}

}  // namespace brantover::tools
