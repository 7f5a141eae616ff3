// The words of a Touchstone line: blanks, numbers as the format writes them,
// keywords and options read without regard to case, the option line, and
// words of the file quoted in messages.
#pragma once

#include <complex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/touchstone_reader.hpp"

namespace brantover::tools::touchstone_words {

bool blank(char c);
std::string_view trim(std::string_view s);

// The words of `text` (split at blanks) into `words`.
void split(std::string_view text, std::vector<std::string_view>& words);

// Lower case, each run of blanks one space.
std::string folded(std::string_view text);

// A word of the file as a message shows it: inert, cut when long, in quotes.
std::string quoted(std::string_view word);

// "1 pair", "4 pairs".
std::string counted(long n, const char* what);

// The shortest text that reads back as `v` ("25", "37.5").
std::string shortest(double v);

// A finite decimal number with an optional sign and exponent; empty with
// the reason in `why` for anything else.
std::optional<double> decimal(std::string_view word, std::string& why);

// A whole number written alone; empty for anything else.
std::optional<long> whole(std::string_view word);

// The number of ports a file's name ends in (".s2p"); 0 when it ends in none.
long ports_by_name(std::string_view name);

// A pair of values of the file's format (real and imaginary part;
// magnitude and angle in degrees; dB and angle in degrees) as one value.
std::complex<double> pair_value(double a, double b, touchstone_format format);

// Reads the options of an option line (the text after its '#') into
// `layout`: frequency unit, parameter, format and reference impedance, the
// last only when `with_reference`. `words` is room to split the line in.
bool read_option_line(std::string_view text, touchstone_layout& layout, bool with_reference,
                      std::vector<std::string_view>& words, std::string& why);

}  // namespace brantover::tools::touchstone_words
