// A file a tool writes appears whole or not at all.
#pragma once

#include <string>
#include <string_view>

namespace brantover::tools {

// Writes `content` into a new file beside `path` (same folder, so the rename
// cannot cross file systems), then renames it to `path`, replacing a file of
// that name. The new file gets the permissions a newly created file would
// get (0666 less the umask). On a fault returns false with a one-line
// message ("cannot write 'x': ...") and leaves nothing behind.
bool write_whole_file(const std::string& path, std::string_view content, std::string& error);

}  // namespace brantover::tools
