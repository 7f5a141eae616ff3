// The model's folder: checked, or made, before anything is written into it.
#include "design_tool/model_folder.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fullwave/openems_script.hpp"
#include "shared/unique_fd.hpp"
#include "tools/file_kind.hpp"
#include "tools/inert_text.hpp"

namespace brantover::design_tool {

namespace {

// Does the regular file `path` (not followed if a link) carry `mark` at the
// start of its line `line` (counted from 1)? Only its head is read.
bool carries_mark(const std::string& path, std::string_view mark, int line) {
    const unique_fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char buffer[512];
    std::size_t filled = 0;
    while (filled < sizeof buffer) {
        const ssize_t n = ::read(fd.get(), buffer + filled, sizeof buffer - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += std::size_t(n);
    }
    std::string_view head(buffer, filled);
    for (int k = 1; k < line; ++k) {
        const std::size_t end = head.find('\n');
        if (end == std::string_view::npos) return false;
        head.remove_prefix(end + 1);
    }
    return head.starts_with(mark);
}

}  // namespace

model_folder::~model_folder() {
    if (made_) ::rmdir(path_.c_str());
}

bool model_folder::open(const std::string& path, bool with_response, std::string& error) {
    const std::string shown = "'" + tools::one_line_text(path) + "'";
    path_ = path;
    made_ = false;
    if (::mkdir(path.c_str(), 0777) == 0) {
        made_ = true;
        return true;
    }
    if (errno != EEXIST) {
        error = "cannot make the folder " + shown + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) {
        error = "--openems " + shown + " is not a folder";
        return false;
    }
    // The tool's own model and run response are replaced; anything else
    // there (the user's own files, a result of running the model beside a
    // model it will no longer belong to) is not the tool's to overwrite or
    // to leave beside a new model.
    std::filesystem::directory_iterator entries(path, ec);
    if (ec) {
        error = "cannot read the folder " + shown + ": " + ec.message();
        return false;
    }
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        const bool script = name == model_script;
        if (!script && !(with_response && name == fullwave::model_touchstone)) {
            error = "the folder " + shown + " holds other files ('" + tools::one_line_text(name) +
                    "'); --openems writes into an empty folder or a new one";
            return false;
        }
        const std::string file = entry.path().string();
        const std::string named = "'" + tools::one_line_text(file) + "'";
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0) {
            error = "cannot read " + named + ": " + std::strerror(errno);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = named + " is " + tools::kind_of_file(st.st_mode) +
                    (S_ISLNK(st.st_mode) ? "; --openems writes no file through a link"
                                         : ", not a file --openems wrote");
            return false;
        }
        if (!(script ? carries_mark(file, fullwave::script_mark, 2)
                     : carries_mark(file, fullwave::response_mark, 1))) {
            error =
                named + " is not a file brantover-design wrote; --openems replaces only its own";
            return false;
        }
    }
    return true;
}

}  // namespace brantover::design_tool
