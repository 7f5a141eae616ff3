// A program found in the folders of PATH.
#include "tools/program_path.hpp"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace brantover::tools {

std::string find_on_path(std::string_view program, std::string_view path) {
    std::size_t pos = 0;
    for (;;) {
        // With no ':' left, find returns npos and the last entry runs to the end. An empty PATH
        // yields one empty entry, which becomes ".".
        const std::size_t end = std::min(path.find(':', pos), path.size());
        std::string folder(path.substr(pos, end - pos));
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + std::string(program);
        struct stat st {};
        // stat follows symbolic links. access checks execute permission for the real user.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        // This stops after the last entry, without a match.
        if (end == path.size()) return {};
        pos = end + 1;
    }
}

}  // namespace brantover::tools
