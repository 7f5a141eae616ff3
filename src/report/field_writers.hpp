// Field renderers that write straight into a line being built: each writes
// the w characters of its field at p and returns p + w. Fields up to 32
// columns are stored in whole 32-byte pieces, so up to field_slack bytes after
// the field may be overwritten with scratch: the writer of the line leaves that
// room, and the next item or the line's end overwrites them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace brantover {

inline constexpr std::size_t field_slack = 32;

// The shape of an Fw.d text whose whole part has `whole_digits` digits (none
// for a zero whole part): whether a zero is written before the point, and
// whether the sign, the digits, the point and the d decimals fit w columns.
struct fixed_shape {
    bool leading_zero;
    bool fits;
};

constexpr fixed_shape shape_fixed(int w, int d, bool negative, int whole_digits) {
    // "0." is the least that is written at d = 0; with decimals the zero
    // before the point is written only into a free column.
    const int text_len = int(negative) + whole_digits + 1 + d;
    const bool leading_zero = whole_digits == 0 && (d == 0 || text_len < w);
    return {leading_zero, text_len + int(leading_zero) <= w};
}

// A field too narrow for its value: w asterisks.
inline char* put_overflow(char* p, int w) {
    std::memset(p, '*', std::size_t(w));
    return p + w;
}

char* put_integer(char* p, int w, std::int32_t v);
char* put_fixed(char* p, int w, int d, float v);
char* put_alpha(char* p, int w, std::string_view v);

}  // namespace brantover
