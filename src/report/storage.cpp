// Opening, writing, completing and closing the storage file.
#include "report/storage.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/put_in_place.hpp"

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

// Hands every pending line to the file system. The pending lines are always
// whole lines, so the file ends with a whole line after every write.
bool hand_on(storage_file& sf) {
    if (sf.pending.empty()) return true;
    const ending_signals_held held;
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

// A lock file of another user's (perhaps left by a run that was killed), or
// a file of that name that is no lock file.
bool fail_foreign_lock(storage_file& sf, std::string_view name) {
    return fail_open(sf, name,
                     "File " + quoted(name) + " is held by " + quoted(lock_leaf(sf.leaf)) +
                         " beside it, which this run may not take over");
}

bool same_inode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the file system lets this user put a new file in the place of
// `old` in `folder`: a shared folder with the sticky bit lets only the file's
// owner, the folder's owner and the super-user remove or replace a file.
bool may_replace(int folder, const struct stat& old) {
    struct stat dir {};
    if (::fstat(folder, &dir) != 0 || (dir.st_mode & S_ISVTX) == 0) return true;
    const uid_t me = ::geteuid();
    return me == 0 || old.st_uid == me || dir.st_uid == me;
}

// The new file that takes the name when its first report is complete:
// unnamed where the file system has unnamed files, else under a hidden name
// beside, removed again on every way out but SIGKILL. False when neither
// can be made here (a folder the user may not write to).
bool make_new_file(storage_file& sf) {
    const int dir = sf.folder.get();
    const int unnamed = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (unnamed >= 0) {
        sf.fd.reset(unnamed);
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    const ending_signals_held held;
    for (int k = 0; k < 100; ++k) {
        std::string temp =
            ".brantover-storage-" + std::to_string(::getpid()) + "-" + std::to_string(k);
        const int fd =
            ::openat(dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     S_IRUSR | S_IWUSR);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return false;
        sf.fd.reset(fd);
        sf.temp_removed = undone_on_signal::removed(dir, temp);
        sf.temp_leaf = std::move(temp);
        return true;
    }
    return false;
}

// An existing plain file of the name, opened to be read back (a report
// written in place is moved within it) where the user may.
bool open_existing(storage_file& sf, const std::string& path, const struct stat& old) {
    const int dir = sf.folder.get();
    const char* leaf = sf.leaf.c_str();
    int fd = ::openat(dir, leaf, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == EACCES) fd = ::openat(dir, leaf, O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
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
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !same_inode(opened, old))
        return fail_in_use(sf, path);  // replaced by another program while opened
    if (sf.lock.file) {
        // A run that may not write the folder, and so makes no lock file,
        // holds the file itself locked for writing while it writes it in
        // place.
        if (locked_for_writing(fd)) return fail_in_use(sf, path);
    } else if (!lock_for_writing(fd) || lock_file_held(dir, sf.leaf)) {
        // This run is such a one: it holds the file, and gives way to a run
        // that holds the lock file.
        return fail_in_use(sf, path);
    }
    sf.replaces = true;
    sf.replaced_mode = old.st_mode & 07777;
    sf.replaced_uid = old.st_uid;
    sf.replaced_gid = old.st_gid;
    sf.id = {old.st_dev, old.st_ino, true};
    return true;
}

// A plain file, or a name that leads to no file yet.
bool open_file(storage_file& sf, int folder, const std::string& path) {
    place p = locate(folder, path);
    if (p.error != 0) return fail_open(sf, path, open_reason(p.error, path));
    if (p.leaf.empty()) return fail_open(sf, path, open_reason(EISDIR, path));
    sf.folder = std::move(p.folder);
    sf.leaf = std::move(p.leaf);
    const int dir = sf.folder.get();

    // The name is held before anything is made under it.
    switch (take_lock_file(sf.lock, dir, sf.leaf)) {
        case lock_outcome::held:
        case lock_outcome::not_made: break;
        case lock_outcome::in_use: return fail_in_use(sf, path);
        case lock_outcome::foreign: return fail_foreign_lock(sf, path);
    }
    struct stat old {};
    const bool exists = ::fstatat(dir, sf.leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists) {
        if (!open_existing(sf, path, old)) return false;
        if (sf.read_only) {
            sf.mode = storage_mode::in_place;
            sf.fd = std::move(sf.replaced);
            return true;
        }
        if (may_replace(dir, old) && make_new_file(sf)) {
            sf.mode = storage_mode::unnamed;
            return true;
        }
        // The file cannot be replaced: it is written in place.
        sf.fd = std::move(sf.replaced);
        sf.mode = storage_mode::in_place;
        return true;
    }
    if (make_new_file(sf)) {
        sf.mode = storage_mode::unnamed;
        sf.id = identify(sf.fd.get());
        return true;
    }
    // No new file can be made beside the name, but perhaps the name itself:
    // then it is the new file, removed again unless its report completes.
    const ending_signals_held held;
    const int fd = ::openat(dir, sf.leaf.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return fail_open(sf, path, open_reason(errno, path));
    sf.fd.reset(fd);
    sf.temp_removed = undone_on_signal::removed(dir, sf.leaf);
    sf.temp_leaf = sf.leaf;
    sf.id = identify(fd);
    if (!sf.lock.file && !lock_for_writing(fd)) return fail_in_use(sf, path);
    sf.mode = storage_mode::unnamed;
    return true;
}

// Gives a complete first report the name, in place of an older file of
// that name with the older file's permissions. The ending signals are held.
bool take_name(storage_file& sf) {
    const int fd = sf.fd.get();
    if (sf.replaces) {
        if (::fchmod(fd, sf.replaced_mode) != 0) return fail_write(sf, errno);
        // Only the super-user may give a file away; for anyone else the
        // file stays theirs.
        if (::geteuid() == 0 && ::fchown(fd, sf.replaced_uid, sf.replaced_gid) != 0)
            return fail_write(sf, errno);
    }
    // On disk before it replaces the older file, which a crash of the
    // machine must not take with it.
    if (::fsync(fd) != 0) return fail_write(sf, errno);
    if (!sf.temp_leaf.empty()) {
        const int dir = sf.folder.get();
        if (::renameat(dir, sf.temp_leaf.c_str(), dir, sf.leaf.c_str()) != 0)
            return fail_write(sf, errno);
        sf.temp_removed.reset();
        sf.temp_leaf.clear();
    } else {
        const int err = put_in_place(fd, sf.folder.get(), sf.leaf);
        if (err != 0) return fail_write(sf, err);
    }
    sf.replaced.reset();
    sf.replaces = false;
    sf.id = identify(fd);
    return true;
}

// Moves a complete first report, written after the old content of a file
// that cannot be replaced, over that content from the file's start, and
// cuts what is left after it. The ending signals are held.
bool move_to_start(storage_file& sf) {
    const int fd = sf.fd.get();
    const off_t from = off_t(sf.report_start);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return fail_write(sf, errno);
    if (from == 0) return true;
    // The new report on disk before any of the old content is written over.
    if (::fsync(fd) != 0) return fail_write(sf, errno);
    const off_t length = end - from;
    std::string piece(std::size_t(std::min<off_t>(length, storage_piece)), '\0');
    // Forward, piece by piece: each piece goes below where it is read, never
    // over a part not yet read.
    for (off_t done = 0; done < length;) {
        const ssize_t got =
            ::pread(fd, piece.data(), std::size_t(std::min<off_t>(length - done, storage_piece)),
                    from + done);
        if (got <= 0) return fail_write(sf, got < 0 ? errno : EIO);
        for (ssize_t put_down = 0; put_down < got;) {
            const ssize_t n =
                ::pwrite(fd, piece.data() + put_down, std::size_t(got - put_down), done + put_down);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return fail_write(sf, n < 0 ? errno : EIO);
            put_down += n;
        }
        done += got;
    }
    if (::ftruncate(fd, length) != 0 || ::fsync(fd) != 0) return fail_write(sf, errno);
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
                                                       : open_file(sf, folder, path);
    if (!opened) storage_close(sf);
    return opened;
}

namespace {

// A report begins: where it begins is kept, to take it out again should it
// not be completed, also when an ending signal ends the run.
void begin_report(storage_file& sf) {
    sf.in_report = true;
    sf.report_start = 0;
    if (sf.mode != storage_mode::appending && sf.mode != storage_mode::in_place) return;
    const off_t at = ::lseek(sf.fd.get(), 0, SEEK_END);
    sf.report_start = at < 0 ? 0 : at;
    sf.report_cut = undone_on_signal::cut_back(sf.fd.get(), off_t(sf.report_start));
}

// Takes out the lines of a report that was not completed.
void take_back(storage_file& sf) {
    const ending_signals_held held;
    sf.pending.clear();
    if (sf.mode == storage_mode::appending || sf.mode == storage_mode::in_place)
        (void)::ftruncate(sf.fd.get(), off_t(sf.report_start));
    // A new file goes with its descriptor (or its hidden name); a device
    // keeps what it got.
    sf.report_cut.reset();
    sf.in_report = false;
}

}  // namespace

bool storage_write(storage_file& sf, std::string_view lines) {
    if (sf.failed) return false;
    if (sf.read_only)
        return fail(sf, "cannot write to storage file " + quoted(sf.name),
                    "Cannot write to file opened for READ");
    if (!sf.in_report) begin_report(sf);
    sf.pending.append(lines);
    // A device takes the report's lines as the console does, the first
    // line group at once.
    if (sf.mode == storage_mode::device && !sf.emptied) {
        sf.emptied = true;
        return hand_on(sf);
    }
    if (sf.pending.size() >= storage_piece) return hand_on(sf);
    return true;
}

bool storage_complete(storage_file& sf, std::string_view last_lines) {
    if (!storage_write(sf, last_lines) || !hand_on(sf)) return false;
    // From here to the end of the report no ending signal may cut in: it
    // would undo what has just been put in place.
    const ending_signals_held held;
    if (sf.mode == storage_mode::unnamed && !take_name(sf)) return false;
    if (sf.mode == storage_mode::in_place && !move_to_start(sf)) return false;
    if (sf.mode == storage_mode::unnamed || sf.mode == storage_mode::in_place) {
        // From now on every report goes at the file's actual end: should
        // another program cut the file while the menu waits, no gap of
        // old positions is left before the next report.
        sf.mode = storage_mode::appending;
        ::fcntl(sf.fd.get(), F_SETFL, ::fcntl(sf.fd.get(), F_GETFL) | O_APPEND);
    }
    sf.report_cut.reset();
    sf.in_report = false;
    return true;
}

bool storage_end(const storage_file& sf) { return !sf.failed; }

bool storage_close(storage_file& sf) {
    if (sf.in_report) take_back(sf);
    if (!sf.temp_leaf.empty()) {
        const ending_signals_held held;
        ::unlinkat(sf.folder.get(), sf.temp_leaf.c_str(), 0);
        sf.temp_removed.reset();
        sf.temp_leaf.clear();
    }
    if (sf.fd.reset() != 0) fail_write(sf, errno);
    sf.replaced.reset();
    let_go(sf.lock);
    sf.folder.reset();
    sf.mode = storage_mode::none;
    sf.id = {};
    sf.leaf.clear();
    sf.pending.clear();
    sf.replaces = sf.read_only = sf.emptied = false;
    return !sf.failed;
}

}  // namespace brantover
