// The model's folder: checked, or made, before anything is written into it.
#include "design_tool/model_folder.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "tools/inert_text.hpp"

namespace brantover::design {

model_folder::~model_folder() {
    if (made_) ::rmdir(path_.c_str());
}

bool model_folder::open(const std::string& path, std::string& error) {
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
    // A model written earlier is replaced; anything else there (a result of
    // running it, the user's own files) is not the tool's to overwrite or to
    // leave beside a model it does not belong to.
    std::filesystem::directory_iterator entries(path, ec);
    if (ec) {
        error = "cannot read the folder " + shown + ": " + ec.message();
        return false;
    }
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name != model_script) {
            error = "the folder " + shown + " holds other files ('" + tools::one_line_text(name) +
                    "'); --openems writes into an empty folder or a new one";
            return false;
        }
    }
    return true;
}

}  // namespace brantover::design
