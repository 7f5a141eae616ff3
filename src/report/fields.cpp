// Iw and Aw fields.
#include <cstdint>
#include <cstring>

#include "report/field_writers.hpp"
#include "report/text_fields.hpp"

namespace brantover {

char* put_integer(char* p, int w, std::int32_t v) {
    char digits[12];
    int len = 0;
    // The magnitude is taken in 64 bits so that -2147483648 negates without overflow; its 10
    // digits and the sign fit the 12-byte buffer.
    std::int64_t mag = v < 0 ? -std::int64_t{v} : std::int64_t{v};
    do {
        digits[len++] = char('0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    if (v < 0) digits[len++] = '-';
    if (len > w) return put_overflow(p, w);
    std::memset(p, ' ', std::size_t(w - len));
    // The digits were gathered lowest first, so they are copied back in reverse after the w - len
    // padding blanks.
    for (char* q = p + (w - len); len > 0;) *q++ = digits[--len];
    return p + w;
}

char* put_alpha(char* p, int w, std::string_view v) {
    const std::size_t width = std::size_t(w);
    // Text as long as the field or longer keeps its first w characters; shorter text is
    // right-aligned after blanks.
    if (v.size() >= width) {
        std::memcpy(p, v.data(), width);
        return p + w;
    }
    std::memset(p, ' ', width - v.size());
    std::memcpy(p + (width - v.size()), v.data(), v.size());
    return p + w;
}

}  // namespace brantover
