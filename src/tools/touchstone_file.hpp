// A Touchstone file named on a command line, read in one pass.
#pragma once

#include <string>

#include "tools/touchstone_reader.hpp"

namespace brantover::tools {

// Opens the file `name`, refuses anything but a regular file, and reads it
// from its start. On a fault returns false with a one-line message that
// names the file and, for a fault in the text, the line
// ("x.s2p:12: 'O.5' is not a number").
bool read_touchstone_file(const std::string& name, const touchstone_sink& sink,
                          touchstone_summary& summary, std::string& error);

}  // namespace brantover::tools
