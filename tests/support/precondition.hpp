// Preconditions of the fixtures that hand values to a test: when one does not
// hold, the test stops there (GoogleTest reports the exception as the test's
// failure, with its message) instead of running on with empty data.
#pragma once

#include <stdexcept>
#include <string>

namespace brantover::testing {

inline void require(bool holds, const std::string& what) {
    if (!holds) throw std::runtime_error("fixture precondition failed: " + what);
}

}  // namespace brantover::testing
