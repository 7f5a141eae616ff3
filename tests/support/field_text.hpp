// One field as the layout engine prints it, for tests that pin or compare
// single fields.
#pragma once

#include <span>
#include <string>

#include "report/layout.hpp"

namespace brantover::testing {

// The characters of a single field item (rendered as a prompt, so no line
// end follows it).
inline std::string field_text(const item& field) {
    std::string s;
    render_layout(s, std::span<const item>(&field, 1), true);
    return s;
}

}  // namespace brantover::testing
