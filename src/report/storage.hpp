// The one storage connection of a run: the file that receives the stored
// reports.
//
// Said stored means stored. A report's lines reach the file as they are
// written, but the report counts as stored only when it is complete in the
// file, its storage line included; only then may the console say so. A
// report that is not completed (a full disk, a console that refuses output,
// any failure that ends the run, an ending signal) is taken out again, so
// the file is left as it was before that report began:
// - the first report under a name goes to a new file in the same folder
//   (unnamed, or under a hidden name where the file system has no unnamed
//   files), which takes the name (replacing an older file at once, with the
//   older file's permissions) only when the report is complete;
// - where the file cannot be replaced (a folder the user may not write to, a
//   shared folder whose sticky bit keeps another user's file), the first
//   report is written after the file's old content, and only once it is
//   complete is it moved over the old content from the start;
// - later reports to the same file go at its end (its actual end, should
//   another program have cut it meanwhile) and are cut off again when they
//   fail.
// While connected, the file and its name are the run's alone: another run
// naming the same file is refused at its open, wherever it runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "report/name_lock.hpp"
#include "shared/ending_signals.hpp"
#include "shared/unique_fd.hpp"

namespace brantover {

// A file as the file system identifies it, whatever name leads to it.
struct file_id {
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
};

file_id identify(int fd);

enum class storage_mode : std::uint8_t {
    none,       // no file connected
    unnamed,    // the first report goes to a new file that takes the name when complete
    appending,  // the file is in place; reports go at its end
    in_place,   // a file that cannot be replaced: the first report goes after its old
                // content and is moved over it when complete
    device,     // not a plain file (a device, a pipe): lines go straight to it
};

struct storage_file {
    storage_mode mode = storage_mode::none;
    unique_fd fd;           // where the lines go
    std::string name;       // as handed to the file system
    file_id id;             // the connected file; for an unnamed file, the file it becomes
    unique_fd folder;       // the folder the name leads to, symbolic links followed
    std::string leaf;       // the file's name within that folder
    std::string temp_leaf;  // the new file's hidden name there, where it has one
    undone_on_signal temp_removed;
    unique_fd replaced;     // the older file of that name, held until it is replaced
    bool replaces = false;  // an older file of that name exists
    mode_t replaced_mode = 0;
    uid_t replaced_uid = 0;
    gid_t replaced_gid = 0;
    name_lock lock;               // holds the name against other runs
    bool read_only = false;       // an existing file that may only be read
    bool emptied = false;         // device: the first line group is out
    bool in_report = false;       // a report has begun and is not yet complete
    long long report_start = 0;   // where that report began in the file
    undone_on_signal report_cut;  // an ending signal cuts the file back to report_start
    std::string pending;          // lines not yet handed on
    // The first failure: the operation with the file, and the reason.
    bool failed = false;
    std::string failed_operation;
    std::string reason;

    storage_file() = default;
    storage_file(const storage_file&) = delete;
    storage_file& operator=(const storage_file&) = delete;
    ~storage_file();
};

// Connects the named file (relative names within `folder`, a directory
// descriptor or AT_FDCWD). The same file again keeps the connection, so the
// next report is appended; another file closes the connected one first.
// `held_open` is the defaults file, which can never become the storage file.
bool storage_open(storage_file& sf, int folder, std::string_view name, const file_id& held_open);

// Adds one rendered line group of the report being stored.
bool storage_write(storage_file& sf, std::string_view lines);

// Adds the last lines of the report and completes it: every line is handed
// to the file system and the first report under a name takes the name. Only
// after it returns true may the console show these lines.
bool storage_complete(storage_file& sf, std::string_view last_lines);

// The end of a run that stored: every stored report is already complete in
// the file, so nothing is left to do but to say whether storing failed.
bool storage_end(const storage_file& sf);

// Takes out a report that was not completed, closes the file and lets its
// name go; no file is connected afterwards.
bool storage_close(storage_file& sf);

}  // namespace brantover
