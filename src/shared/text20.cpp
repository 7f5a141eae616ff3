/*
 * Reads a text20 without its trailing blanks, so a wholly blank one reads as empty.
 */
#include "shared/text20.hpp"

namespace brantover {

std::string_view trimmed(const text20& t) {
    std::size_t len = t.size();
    while (len > 0 && t[len - 1] == ' ') --len;
    // The view points into t and is valid only while t lives.
    return {t.data(), len};
}

bool all_blank(const text20& t) { return trimmed(t).empty(); }

}  // namespace brantover
