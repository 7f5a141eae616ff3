// What a name leads to, in the words of a one-line refusal: the tools read
// and write regular files only, never a device, a pipe or a folder.
#pragma once

#include <string>

#include <sys/types.h>

namespace brantover::tools {

// "a directory", "a character device", "a named pipe", ... for the file type
// in `mode` (st_mode); "a regular file" for one.
std::string kind_of_file(mode_t mode);

}  // namespace brantover::tools
