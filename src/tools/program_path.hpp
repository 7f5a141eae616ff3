// Where a program named without a folder is found, as the shell finds it.
#pragma once

#include <string>
#include <string_view>

namespace brantover::tools {

// The full name of an executable `program` in the folders of a PATH value
// (separated by ':'; an empty entry is the current folder). Empty when none.
std::string find_on_path(std::string_view program, std::string_view path);

}  // namespace brantover::tools
