// Input lines and the two fields read from them: the 13-character number
// field and the 20-character text field.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "shared/text20.hpp"

namespace brantover {

// A source of input lines: the console stream or an open file.
struct line_source {
    std::istream* in = nullptr;  // console
    int fd = -1;                 // file
    std::array<char, 4096> buf{};
    std::size_t pos = 0;
    std::size_t len = 0;
    int error = 0;        // errno of a failed file read
    long lines_read = 0;  // lines consumed so far
};

inline line_source stream_source(std::istream& in) {
    line_source src;
    src.in = &in;
    return src;
}

inline line_source file_source(int fd) {
    line_source src;
    src.fd = fd;
    return src;
}

enum class read_status : std::uint8_t { ok, bad_value, end_of_input, read_error };

struct number_read {
    read_status status = read_status::ok;
    float value = 0.0f;
};

struct text_read {
    read_status status = read_status::ok;
    text20 value{};
};

inline constexpr std::size_t number_field_width = 13;
inline constexpr std::size_t text_field_width = 20;

// The first 13 characters of the next line as a single-precision number.
number_read read_number_field(line_source& src);
// The first 20 characters of the next line, blank-filled.
text_read read_text_field(line_source& src);
// The number rule on a field that is already cut out (at most 13 characters
// are looked at).
number_read parse_number_field(std::string_view line);

}  // namespace brantover
