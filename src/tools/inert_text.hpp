// Texts from a report file or a command line made inert before a tool shows
// them: a stored report may come from anyone, and its bytes must never reach
// gnuplot's expansion or a terminal's control sequences.
#pragma once

#include <string>
#include <string_view>

namespace brantover::tools {

// `text` with every character that a line of text output cannot show
// literally spelled \xHH, byte by byte: control characters (C0, DEL, C1),
// bytes that are no valid UTF-8, and the Unicode line separators and
// direction overrides. Printable ASCII and other valid UTF-8 stay as they are.
std::string one_line_text(std::string_view text);

// A gnuplot string expression showing `text` (spelled as one_line_text; a
// line feed stays a line break). It is built of single-quoted strings, in
// which gnuplot performs no backquote command substitution, no macro and no
// @ substitution and no escapes, joined by the constant strings "'" for a
// quote and "\n" for a line break.
std::string gnuplot_string(std::string_view text);

}  // namespace brantover::tools
