// The companion tools' readers of numbers on a command line, on arbitrary
// text: a whole number is decimal digits (an optional minus before them) and
// prints back as them without leading zeros; a real number is decimal, finite,
// and the C library's correctly rounded conversion of the same text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_check.hpp"
#include "tools/tool_options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brantover::tools;
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (const auto n = decimal_whole(text)) {
        const bool minus = text.starts_with('-');
        const std::string digits = text.substr(minus ? 1 : 0);
        FUZZ_CHECK(!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos);
        const std::size_t first = digits.find_first_not_of('0');
        const std::string shown = first == std::string::npos ? "0" : digits.substr(first);
        FUZZ_CHECK(std::to_string(*n) == (minus && shown != "0" ? "-" : "") + shown);
    }
    if (const auto v = decimal_real(text)) {
        FUZZ_CHECK(std::isfinite(*v));
        FUZZ_CHECK(text.find_first_not_of("0123456789.eE+-") == std::string::npos);
        FUZZ_CHECK(!text.starts_with('+'));
        char* end = nullptr;
        const double c = std::strtod(text.c_str(), &end);
        FUZZ_CHECK(end == text.c_str() + text.size());
        FUZZ_CHECK(c == *v);
    }
    return 0;
}
