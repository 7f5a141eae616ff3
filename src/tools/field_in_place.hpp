// Reading a field into a value that is used again for every row, so that a
// long table is read without making new strings for each field.
#pragma once

#include <string_view>

#include "tools/stored_report.hpp"

namespace brantover::tools {

// As read_fixed_field, into `into`; false when the text is no such field.
// Without `with_number` the field is only checked, and a number's value is
// left at 0 (a pass that only validates a table needs no numbers).
bool read_fixed_field_into(std::string_view field, int w, int d, report_value& into,
                           bool with_number);

}  // namespace brantover::tools
