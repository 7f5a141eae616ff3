// What a name leads to, in the words of a one-line refusal: the tools read
// and write regular files only, never a device, a pipe or a folder.
#pragma once

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "shared/unique_fd.hpp"

namespace brantover::tools {

// "a directory", "a character device", "a named pipe", ... for the file type
// in `mode` (st_mode); "a regular file" for one.
std::string kind_of_file(mode_t mode);

// Opens a file the tools read (a stored report, a Touchstone file) for
// reading; `st` describes it. A name that is not a regular file is refused in
// one line ("cannot read 'x': it is a character device, not a regular
// file"): a device such as /dev/zero never ends and is not even opened
// (opening some has effects), a named pipe nobody writes to does not block,
// and the open file is checked again in case the name changed meanwhile.
// Empty, with the one-line reason in `error`, on a fault.
unique_fd open_regular_file(const std::string& name, struct stat& st, std::string& error);

}  // namespace brantover::tools
