// A file written whole before anyone can see it: written unnamed (O_TMPFILE)
// in the folder of its name, then given the name in one step.
#pragma once

#include <string>

namespace brantover {

// Gives the unnamed file `fd` the name `path` (relative to the folder `at`, a
// directory descriptor or AT_FDCWD), so that the name never leads to part of
// the file: a new name is linked to it at once; a name that exists is
// replaced by linking the file under a passing hidden name beside it
// (".brantover-PID-K") and renaming that over the name. The caller holds the
// signals it can while this runs: only a SIGKILL between the link and the
// rename could leave the passing name. Returns 0, or the errno of the fault.
int put_in_place(int fd, int at, const std::string& path);

}  // namespace brantover
