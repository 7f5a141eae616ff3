// Opening, writing, completing and closing the storage file.
#include "report/storage.hpp"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace brantover {

namespace {

constexpr std::size_t storage_piece = 1 << 16;

bool fail(storage_file& sf, std::string operation, std::string reason) {
    if (!sf.failed) {
        sf.failed = true;
        sf.failed_operation = std::move(operation);
        sf.reason = std::move(reason);
    }
    return false;
}

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// The reasons are worded as the original runtime library worded them,
// "File already opened in another unit" and the others below included:
// users' scripts look for these words.
std::string open_reason(int err, std::string_view name) {
    switch (err) {
        case ENOENT: return "File " + quoted(name) + " does not exist";
        case EACCES: return "Permission denied trying to open file " + quoted(name);
        case EISDIR: return quoted(name) + " is a directory";
        default: return std::strerror(err);
    }
}

bool fail_open(storage_file& sf, std::string_view name, std::string reason) {
    return fail(sf, "cannot open storage file " + quoted(name), std::move(reason));
}

bool fail_in_use(storage_file& sf, std::string_view name) {
    return fail_open(sf, name, "File " + quoted(name) + " is in use by another program");
}

bool fail_write(storage_file& sf, int err) {
    return fail(sf, "cannot write to storage file " + quoted(sf.name), std::strerror(err));
}

bool same_file(const file_id& a, const struct stat& st) {
    return a.known && a.dev == st.st_dev && a.ino == st.st_ino;
}

// The signals that end a console program from the keyboard, the terminal or
// the system. They are held while lines go to the file and while a complete
// report takes its name, so neither is cut short by one of them; a held
// signal ends the program as soon as that is done.
struct signals_held {
    sigset_t before{};
    signals_held() {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&ending, sig);
        ::sigprocmask(SIG_BLOCK, &ending, &before);
    }
    ~signals_held() { ::sigprocmask(SIG_SETMASK, &before, nullptr); }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;
};

// Hands every pending line to the file system. The pending lines are always
// whole lines, so the file ends with a whole line after every write.
bool hand_on(storage_file& sf) {
    if (sf.pending.empty()) return true;
    const signals_held held;
    std::size_t done = 0;
    while (done < sf.pending.size()) {
        const ssize_t put =
            ::write(sf.fd.get(), sf.pending.data() + done, sf.pending.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            sf.pending.clear();
            return fail_write(sf, err);
        }
        done += std::size_t(put);
    }
    sf.pending.clear();
    return true;
}

// The folder and the name within it that a storage name leads to, symbolic
// links followed: a complete report takes the place of the file a link leads
// to, and the link itself stays.
struct place {
    unique_fd folder;
    std::string leaf;
    int error = 0;
};

place locate(int start, std::string path) {
    place p;
    unique_fd at;  // the folder a link's target is relative to
    for (int hops = 0; hops < 40; ++hops) {
        const std::size_t slash = path.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        p.leaf = slash == std::string::npos ? path : path.substr(slash + 1);
        p.folder.reset(
            ::openat(at ? at.get() : start, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!p.folder) {
            p.error = errno;
            return p;
        }
        struct stat st {};
        if (p.leaf.empty() ||
            ::fstatat(p.folder.get(), p.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(st.st_mode))
            return p;
        std::string target(std::size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n =
            ::readlinkat(p.folder.get(), p.leaf.c_str(), target.data(), target.size());
        if (n < 0 || std::size_t(n) >= target.size()) {
            p.error = n < 0 ? errno : ENAMETOOLONG;
            return p;
        }
        target.resize(std::size_t(n));
        path = std::move(target);
        at = std::move(p.folder);
    }
    p.error = ELOOP;
    return p;
}

// Holds the name `leaf` of `folder` for this run: another run storing to
// the same name is refused at its open, also while the first report under
// that name has no file yet. The hold is an abstract local socket address,
// which the system lets go whenever the run ends, however it ends. False
// when another run holds the name; where no such socket can be made the
// name is not held, and only the file itself is locked.
bool hold_name(storage_file& sf, int folder, std::string_view leaf) {
    struct stat dir {};
    if (::fstat(folder, &dir) != 0) return true;
    unique_fd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!sock) return true;
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a of the name
    for (const char c : leaf) hash = (hash ^ std::uint8_t(c)) * 1099511628211ull;
    const std::string key = "brantover storage " + std::to_string(dir.st_dev) + " " +
                            std::to_string(dir.st_ino) + " " + std::to_string(hash);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, key.data(), key.size());  // sun_path[0] = 0: abstract
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + key.size());
    if (::bind(sock.get(), reinterpret_cast<const sockaddr*>(&addr), length) != 0)
        return errno != EADDRINUSE;
    sf.name_lock = std::move(sock);
    return true;
}

// A file already connected for writing is kept to this run.
bool lock_file(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

// A file that is not a plain file (a device, a pipe): its lines go straight
// to it, as to the console.
bool open_device(storage_file& sf, int folder, const std::string& path) {
    // Not blocking on a pipe that nobody reads.
    int fd = ::openat(folder, path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        const int err = errno;
        fd = ::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            errno = err;
        else
            sf.read_only = true;
    }
    if (fd < 0) return fail_open(sf, path, open_reason(errno, path));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    sf.fd.reset(fd);
    sf.id = identify(fd);
    sf.mode = storage_mode::device;
    return true;
}

// A plain file, or a name that leads to no file yet.
bool open_file(storage_file& sf, int folder, const std::string& path, bool exists) {
    place p = locate(folder, path);
    if (p.error != 0) return fail_open(sf, path, open_reason(p.error, path));
    if (!hold_name(sf, p.folder.get(), p.leaf)) return fail_in_use(sf, path);
    sf.folder = std::move(p.folder);
    sf.leaf = std::move(p.leaf);
    const int dir = sf.folder.get();
    const char* leaf = sf.leaf.c_str();

    if (exists) {
        int fd = ::openat(dir, leaf, O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            // An existing file that may only be read: the failure shows at
            // the first write.
            const int err = errno;
            fd = ::openat(dir, leaf, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                errno = err;
            else
                sf.read_only = true;
        }
        if (fd < 0) return fail_open(sf, path, open_reason(errno, path));
        sf.replaced.reset(fd);
        struct stat old {};
        struct stat now {};
        if (!lock_file(fd) || ::fstat(fd, &old) != 0 ||
            ::fstatat(dir, leaf, &now, AT_SYMLINK_NOFOLLOW) != 0 || old.st_ino != now.st_ino ||
            old.st_dev != now.st_dev)
            return fail_in_use(sf, path);  // replaced by another program while opened
        sf.replaces = true;
        sf.replaced_mode = old.st_mode & 07777;
        sf.replaced_uid = old.st_uid;
        sf.replaced_gid = old.st_gid;
        sf.id = {old.st_dev, old.st_ino, true};
        if (sf.read_only) {
            sf.mode = storage_mode::in_place;
            sf.fd = std::move(sf.replaced);
            return true;
        }
    }

    // The first report goes to an unnamed file beside the name.
    const int unnamed = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (unnamed >= 0) {
        sf.fd.reset(unnamed);
        ::flock(unnamed, LOCK_EX | LOCK_NB);  // nobody else knows this file yet
        sf.mode = storage_mode::unnamed;
        if (!exists) sf.id = identify(unnamed);
        return true;
    }
    // No unnamed file can be made here (a folder the user may not write to,
    // or a file system without them): the file is written in place.
    if (exists) {
        sf.fd = std::move(sf.replaced);
    } else {
        const int fd = ::openat(dir, leaf, O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0) return fail_open(sf, path, open_reason(errno, path));
        sf.fd.reset(fd);
        sf.id = identify(fd);
        if (!lock_file(fd)) return fail_in_use(sf, path);
    }
    sf.mode = storage_mode::in_place;
    sf.emptied = !exists;
    return true;
}

// Gives a complete first report the name: a new name is linked to the
// unnamed file at once; an older file is replaced by linking the unnamed
// file beside it under a passing name and renaming that over it.
bool take_name(storage_file& sf) {
    const signals_held held;
    const int fd = sf.fd.get();
    if (sf.replaces) {
        if (::fchmod(fd, sf.replaced_mode) != 0) return fail_write(sf, errno);
        // Only the super-user may give a file away; for anyone else the
        // file stays theirs.
        if (::geteuid() == 0 && ::fchown(fd, sf.replaced_uid, sf.replaced_gid) != 0)
            return fail_write(sf, errno);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const auto link_as = [&](const std::string& leaf) {
        if (::linkat(AT_FDCWD, self.c_str(), sf.folder.get(), leaf.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        // Without /proc, the descriptor itself (allowed to the super-user).
        if (errno == ENOENT && ::linkat(fd, "", sf.folder.get(), leaf.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        return errno;
    };

    int err = sf.replaces ? EEXIST : link_as(sf.leaf);
    if (err == EEXIST) {
        std::string passing;
        for (int k = 0; err == EEXIST && k < 100; ++k) {
            passing = ".brantover-" + std::to_string(::getpid()) + "-" + std::to_string(k);
            err = link_as(passing);
        }
        if (err == 0 &&
            ::renameat(sf.folder.get(), passing.c_str(), sf.folder.get(), sf.leaf.c_str()) != 0) {
            err = errno;
            ::unlinkat(sf.folder.get(), passing.c_str(), 0);
        }
    }
    if (err != 0) return fail_write(sf, err);
    sf.replaced.reset();
    sf.replaces = false;
    sf.id = identify(fd);
    return true;
}

}  // namespace

file_id identify(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return {};
    return {st.st_dev, st.st_ino, true};
}

storage_file::~storage_file() { storage_close(*this); }

bool storage_open(storage_file& sf, int folder, std::string_view name, const file_id& held_open) {
    if (sf.failed) return false;
    // A name holding a NUL cannot be handed to the file system at all: it
    // names no file, so certainly not the connected one.
    const bool passable = name.find('\0') == std::string_view::npos;
    const std::string path(name);
    struct stat st {};
    const bool exists = passable && ::fstatat(folder, path.c_str(), &st, 0) == 0;

    if (sf.mode != storage_mode::none) {
        if (exists && same_file(sf.id, st)) return true;  // append to it
        if (!storage_close(sf)) {
            sf.failed_operation = "cannot open storage file " + quoted(name);
            sf.reason = "Error closing file in OPEN statement";
            return false;
        }
    }
    sf.name = path;
    if (!passable) return fail_open(sf, name, std::strerror(EINVAL));
    if (exists && same_file(held_open, st))
        return fail_open(sf, name, "File already opened in another unit");
    if (exists && S_ISDIR(st.st_mode)) return fail_open(sf, name, open_reason(EISDIR, name));
    const bool opened = exists && !S_ISREG(st.st_mode) ? open_device(sf, folder, path)
                                                       : open_file(sf, folder, path, exists);
    if (!opened) storage_close(sf);
    return opened;
}

namespace {

// A report begins: where it begins is kept, to take it out again should it
// not be completed.
void begin_report(storage_file& sf) {
    sf.in_report = true;
    const off_t at = sf.mode == storage_mode::appending  ? ::lseek(sf.fd.get(), 0, SEEK_END)
                     : sf.mode == storage_mode::in_place ? ::lseek(sf.fd.get(), 0, SEEK_CUR)
                                                         : 0;
    sf.report_start = at < 0 ? 0 : at;
}

// Takes out the lines of a report that was not completed.
void take_back(storage_file& sf) {
    const signals_held held;
    sf.pending.clear();
    if (sf.mode == storage_mode::appending || sf.mode == storage_mode::in_place)
        (void)::ftruncate(sf.fd.get(), off_t(sf.report_start));
    // An unnamed file goes with its descriptor; a device keeps what it got.
    sf.in_report = false;
}

// The first line group written through a connection that writes in place
// goes out at once; over a plain file, what follows it of the old content
// is cut, so the file holds only the lines written.
bool first_group_out(storage_file& sf) {
    sf.emptied = true;
    if (!hand_on(sf)) return false;
    if (sf.mode != storage_mode::in_place) return true;
    const off_t at = ::lseek(sf.fd.get(), 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(sf.fd.get(), at) != 0) return fail_write(sf, errno);
    return true;
}

}  // namespace

bool storage_write(storage_file& sf, std::string_view lines) {
    if (sf.failed) return false;
    if (sf.read_only)
        return fail(sf, "cannot write to storage file " + quoted(sf.name),
                    "Cannot write to file opened for READ");
    if (!sf.in_report) begin_report(sf);
    sf.pending.append(lines);
    if ((sf.mode == storage_mode::in_place || sf.mode == storage_mode::device) && !sf.emptied)
        return first_group_out(sf);
    if (sf.pending.size() >= storage_piece) return hand_on(sf);
    return true;
}

bool storage_complete(storage_file& sf, std::string_view last_lines) {
    if (!storage_write(sf, last_lines) || !hand_on(sf)) return false;
    if (sf.mode == storage_mode::unnamed && !take_name(sf)) return false;
    if (sf.mode == storage_mode::unnamed || sf.mode == storage_mode::in_place) {
        // From now on every report goes at the file's actual end: should
        // another program cut the file while the menu waits, no gap of
        // old positions is left before the next report.
        sf.mode = storage_mode::appending;
        ::fcntl(sf.fd.get(), F_SETFL, ::fcntl(sf.fd.get(), F_GETFL) | O_APPEND);
    }
    sf.in_report = false;
    return true;
}

bool storage_end(const storage_file& sf) { return !sf.failed; }

bool storage_close(storage_file& sf) {
    if (sf.in_report) take_back(sf);
    if (sf.fd.reset() != 0) fail_write(sf, errno);
    sf.replaced.reset();
    sf.folder.reset();
    sf.name_lock.reset();
    sf.mode = storage_mode::none;
    sf.id = {};
    sf.leaf.clear();
    sf.pending.clear();
    sf.replaces = sf.read_only = sf.emptied = false;
    return !sf.failed;
}

}  // namespace brantover
