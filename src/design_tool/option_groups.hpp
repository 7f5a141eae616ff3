// brantover-design's options in groups by what they do, each group headed in
// the help by what its options need, and the refusal of an option given
// without what it needs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace brantover::design_tool {

// The width of a terminal the help is read on.
inline constexpr std::size_t help_columns = 80;

// Lays out `app`'s help: its description and each option's broken into
// lines within help_columns, -h,--help and --version under "General:", and
// each option group under its heading "Title (what its options need):".
// Call after tools::prepare_tool_app and before the groups are added: each
// takes the layout of its parent when made.
void use_grouped_help(CLI::App& app);

// A group of options of `app`, shown in the help after those added before
// it; `needs` says what its options need ("needs --realize").
CLI::App& add_option_group(CLI::App& app, const std::string& title, const std::string& needs);

// An option that acts only with another (or with a value of another), and
// why: given without it, it would do nothing, and is refused.
struct option_need {
    const CLI::Option* option;
    std::string needs;  // "--openems", "--realize combline", "a REPORT file"
    bool met;           // what it needs is on the command line
    std::string why;
};

// For the first need whose option was given and is not met, one line:
// "--em-mesh needs --openems: it is the mesh of the openEMS model".
std::optional<std::string> unmet_need(const std::vector<option_need>& needs);

}  // namespace brantover::design_tool
