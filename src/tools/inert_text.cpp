// Safe spellings of texts that come from outside the program.
#include "tools/inert_text.hpp"

namespace brantover::tools {

namespace {

// Length of the valid UTF-8 sequence at `k` and its code point; 0 when the
// byte there begins none (overlong forms and surrogates are not valid).
std::size_t utf8_at(std::string_view s, std::size_t k, char32_t& cp) {
    const auto byte = [&](std::size_t j) { return static_cast<unsigned char>(s[j]); };
    const unsigned char b = byte(k);
    std::size_t n = 0;
    char32_t min = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (k + n > s.size()) return 0;
    for (std::size_t j = 1; j < n; ++j) {
        if ((byte(k + j) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(k + j) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool shown_literally(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;  // control characters
    if (cp == 0x2028 || cp == 0x2029) return false;             // line separators
    if ((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069))
        return false;  // direction overrides, which reorder what is shown
    return cp != 0xFEFF && cp != 0xFFFE && cp != 0xFFFF;
}

void append_spelled(std::string& out, unsigned char b) {
    const char* const hex = "0123456789ABCDEF";
    out += "\\x";
    out += hex[b >> 4];
    out += hex[b & 0xF];
}

// Appends `text` in its safe spelling; with `single_quote`, inside a gnuplot
// single-quoted string, each quote closes the string, follows as the string
// "'" and opens the string again (gnuplot's doubled quote fails at the start
// of a string or after another doubled quote).
void append_inert(std::string& out, std::string_view text, bool single_quote) {
    for (std::size_t k = 0; k < text.size();) {
        char32_t cp = 0;
        const std::size_t n = utf8_at(text, k, cp);
        if (n == 0 || !shown_literally(cp)) {
            append_spelled(out, static_cast<unsigned char>(text[k]));
            ++k;
            continue;
        }
        if (single_quote && cp == '\'')
            out += "'.\"'\".'";
        else
            out.append(text.substr(k, n));
        k += n;
    }
}

}  // namespace

std::string one_line_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_inert(out, text, false);
    return out;
}

std::string gnuplot_string(std::string_view text) {
    std::string out = "'";
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        append_inert(out, text.substr(start, end - start), true);
        if (end == std::string_view::npos) break;
        out += "'.\"\\n\".'";
        start = end + 1;
    }
    return out + "'";
}

}  // namespace brantover::tools
