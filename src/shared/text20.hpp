// The blank-filled texts of 20 characters that the program holds its names
// in: the response name, the design word and file names.
#pragma once

#include <array>
#include <string_view>

namespace brantover {

// A blank-filled text of 20 characters (response name, design word, file
// names). Trailing blanks are part of the value.
using text20 = std::array<char, 20>;

constexpr text20 make_text20(std::string_view s) {
    text20 t{};
    for (std::size_t k = 0; k < t.size(); ++k) t[k] = k < s.size() ? s[k] : ' ';
    return t;
}
constexpr text20 make_blank_text20() { return make_text20({}); }
inline std::string_view view(const text20& t) { return {t.data(), t.size()}; }
// The text without its trailing blanks (a file name as handed to the system).
std::string_view trimmed(const text20& t);
bool all_blank(const text20& t);

}  // namespace brantover
