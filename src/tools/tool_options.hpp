// What the companion tools share on their command lines: CLI11 set up alike,
// --help and --version, and errors of one line with exit status 2.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace brantover::tools {

// Exit status of a tool that failed; it has then written nothing.
inline constexpr int tool_failed = 2;

// "brantover-plot 1.2.0": the tool's name and the version of the build.
std::string tool_version(std::string_view tool);

// Gives `app` (made with the tool's name and description) the shared
// -h/--help and --version flags and the one-line failure message.
void prepare_tool_app(CLI::App& app);

// Numbers on a command line are read in decimal only: "010" is ten (never
// eight, as C would read it), and "0x0a", "1e1" or "+5" are no whole numbers.
// Empty when the text is no such number.
std::optional<long> decimal_whole(std::string_view text);
// A finite real number in decimal ("2400", "2.4e3", "-0.5"); no hexadecimal,
// no "inf" or "nan".
std::optional<double> decimal_real(std::string_view text);

// Reads the whole number of a report in a file, 1 or more, e.g. "--report K":
// "--report: needs a report number of 1 or more, not 'two'" otherwise.
long parse_report_number(std::string_view text, std::string& error);
CLI::Option* add_report_option(CLI::App& app, const std::string& name, long& report,
                               const std::string& description);

// Parses `args` (without the program name). Returns nothing when the tool is
// to go on; otherwise its exit status: 0 after the usage (--help) or the
// version (--version) on `out`, 2 after one line on `err`,
// "<tool>: <message> (see <tool> --help)".
std::optional<int> parse_tool_args(CLI::App& app, const std::vector<std::string>& args,
                                   std::ostream& out, std::ostream& err);

// One line "<tool>: <message>" on `err`, the message made inert; returns 2.
int tool_failure(std::ostream& err, std::string_view tool, std::string_view message);

// The same for a command line that parsed but cannot be carried out, with
// " (see <tool> --help)" after the message.
int usage_failure(std::ostream& err, std::string_view tool, std::string_view message);

}  // namespace brantover::tools
