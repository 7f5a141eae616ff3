// Holding a storage name against every other run that stores to it.
//
// The hold is a lock the file system keeps, so that every process that can
// see the file sees it: in other namespaces of the same machine, and on
// other machines sharing the folder over a network file system that locks.
// It is a lock file beside the name (".NAME.brantover-lock", readable and
// writable by its maker only), so that only those who may write the folder
// can take it; the system lets the lock go when its holder ends, however it
// ends, and the file itself is removed at every way out but SIGKILL. A lock
// file left by a killed run is taken over by the next run of the same user.
//
// Where no lock file can be made (a folder the user may not write to, whose
// existing file is written in place), the file itself is locked for writing,
// which only those who may write it can do, and a run that holds the lock
// file sees that lock in turn.
#pragma once

#include <string>

#include "shared/ending_signals.hpp"
#include "shared/unique_fd.hpp"

namespace brantover {

struct name_lock {
    unique_fd file;    // the lock file, locked
    int folder = -1;   // the folder it is in (the connection's; not owned)
    std::string leaf;  // its name there
    undone_on_signal removed;
};

enum class lock_outcome {
    held,      // the lock file is made (or taken over) and locked
    in_use,    // another run holds it
    foreign,   // a lock file this user may not open, or a file of that name that is no lock
    not_made,  // no lock file can be made here: lock the file itself
};

// The lock file's name for the storage name `leaf`.
std::string lock_leaf(const std::string& leaf);

// Takes the lock file for `leaf` in the folder `folder` (a descriptor that
// stays open as long as the lock is held).
lock_outcome take_lock_file(name_lock& lock, int folder, const std::string& leaf);

// Removes the lock file and lets the lock go.
void let_go(name_lock& lock);

// Whether another run holds the lock file for `leaf`; a lock file this user
// may not open counts as held.
bool lock_file_held(int folder, const std::string& leaf);

// Locks the whole file `fd` for writing; false when another holds a lock on
// it. A descriptor that may not write takes no lock and is not refused.
bool lock_for_writing(int fd);

// Whether another holds the file `fd` locked for writing: a run that writes
// it in place.
bool locked_for_writing(int fd);

}  // namespace brantover
