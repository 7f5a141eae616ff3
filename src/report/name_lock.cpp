// Lock files beside storage names, and write locks on the files themselves.
#include "report/name_lock.hpp"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brantover {

namespace {

bool same_inode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An open file description's lock over the whole file: it goes when the
// description is closed, and a process holding another description of the
// same file, this one included, conflicts with it.
struct flock whole_file(short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;  // to the end, however far the file grows
    return l;
}

}  // namespace

std::string lock_leaf(const std::string& leaf) {
    std::string name = "." + leaf + ".brantover-lock";
    if (name.size() <= NAME_MAX) return name;
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a: a long name in a short one
    for (const char c : leaf) hash = (hash ^ std::uint8_t(c)) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return ".brantover-lock-" + std::string(hex);
}

bool lock_for_writing(int fd) {
    struct flock l = whole_file(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &l) == 0) return true;
    return errno != EAGAIN && errno != EACCES;
}

bool locked_for_writing(int fd) {
    // A read lock conflicts only with a write lock, so readers of the file,
    // who cannot write it, cannot hold the name.
    struct flock l = whole_file(F_RDLCK);
    return ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

lock_outcome take_lock_file(name_lock& lock, int folder, const std::string& leaf) {
    const std::string name = lock_leaf(leaf);
    // A lock file made here is removed again whatever ends the run.
    const ending_signals_held held;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Opened first without O_CREAT: in a shared sticky folder the system
        // may refuse O_CREAT on a file of another user's even to root.
        int fd = ::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
        if (fd < 0) {
            const int err = errno;
            if (err == EEXIST || err == ENOENT) continue;  // made or removed meanwhile
            struct stat st {};
            const bool exists = ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (exists && err != EROFS) return lock_outcome::foreign;
            return lock_outcome::not_made;
        }
        unique_fd file(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
            return lock_outcome::foreign;  // not an empty lock file: someone's own file
        if (!lock_for_writing(fd)) return lock_outcome::in_use;
        // Its holder may have removed it between our open and our lock: then
        // the name is free, and the file we hold is no longer its lock.
        struct stat now {};
        if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_inode(now, st))
            continue;
        lock.file = std::move(file);
        lock.folder = folder;
        lock.leaf = name;
        lock.removed = undone_on_signal::removed(folder, name);
        return lock_outcome::held;
    }
    return lock_outcome::in_use;
}

void let_go(name_lock& lock) {
    if (!lock.file) return;
    {
        // Removed while still locked, so that no other run locks the file
        // as the name's lock after it has gone.
        const ending_signals_held held;
        struct stat st {};
        struct stat now {};
        if (::fstat(lock.file.get(), &st) == 0 &&
            ::fstatat(lock.folder, lock.leaf.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            same_inode(now, st))
            ::unlinkat(lock.folder, lock.leaf.c_str(), 0);
        lock.removed.reset();
    }
    lock.file.reset();
    lock.folder = -1;
    lock.leaf.clear();
}

bool lock_file_held(int folder, const std::string& leaf) {
    const std::string name = lock_leaf(leaf);
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno != ENOENT;
    const unique_fd file(fd);
    struct flock l = whole_file(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &l) != 0 || l.l_type != F_UNLCK;
}

}  // namespace brantover
