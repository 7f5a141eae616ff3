// Layouts: the items of one output statement, written in the same notation
// the program's screens are drawn in:
//   x(16), text("Flow = "), f(9, 3, flow), text(" MHz"), x(10), ... , nl
// Field items carry their value, so a layout reads left to right exactly as
// the line it prints. One engine renders them into characters.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "shared/text20.hpp"

namespace brantover {

enum class item_kind : std::uint8_t { blanks, text, integer, fixed, alpha, repeat, line_end };

struct item {
    item_kind kind = item_kind::text;
    int w = 0;            // nX count, field width, repeat count
    int d = 0;            // decimals of Fw.d
    std::string_view s;   // quoted text or Aw value
    float fv = 0.0f;      // Fw.d value
    std::int32_t iv = 0;  // Iw value
    char c = ' ';         // n*"c"
};

constexpr item x(int n) { return {item_kind::blanks, n, 0, {}, 0.0f, 0, ' '}; }
constexpr item text(std::string_view s) { return {item_kind::text, 0, 0, s, 0.0f, 0, ' '}; }
constexpr item i(int w, std::int32_t v) { return {item_kind::integer, w, 0, {}, 0.0f, v, ' '}; }
constexpr item f(int w, int d, float v) { return {item_kind::fixed, w, d, {}, v, 0, ' '}; }
constexpr item a(int w, std::string_view v) { return {item_kind::alpha, w, 0, v, 0.0f, 0, ' '}; }
inline item a(int w, const text20& v) { return a(w, view(v)); }
constexpr item rep(int n, char c) { return {item_kind::repeat, n, 0, {}, 0.0f, 0, c}; }
// "/": ends the current line.
inline constexpr item nl{item_kind::line_end, 0, 0, {}, 0.0f, 0, ' '};

using layout = std::initializer_list<item>;

// The largest width and decimals are those a field can meaningfully hold;
// Fw.d is exact on the binary value for d up to 12.
inline constexpr int max_field_width = 64;
inline constexpr int max_decimals = 12;

// Renders the items into `out`. A completed layout ends its last line; a
// prompt leaves it open and writes its blanks at once.
void render_layout(std::string& out, std::span<const item> items, bool prompt);

}  // namespace brantover
