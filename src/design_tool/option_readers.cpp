// Decimal numbers on brantover-design's command line.
#include "design_tool/option_readers.hpp"

#include <charconv>
#include <limits>

#include "tools/tool_options.hpp"

namespace brantover::design_tool {

// The value is taken as text and read by tools::decimal_real rather than by CLI11's own
// conversion, so a refusal names the option and quotes the text as given; `into` is written only
// when the whole text reads, and the lambda holds a reference to it, so `into` must outlive the
// parse.
CLI::Option* add_real_option(CLI::App& app, const std::string& name, double& into,
                             const std::string& description, const std::string& unit) {
    return app
        .add_option_function<std::string>(
            name,
            [&into, name](const std::string& text) {
                const auto v = tools::decimal_real(text);
                if (!v)
                    throw CLI::ValidationError(name + " needs a decimal number, not '" + text +
                                               "'");
                into = *v;
            },
            description)
        ->type_name(unit);
}

CLI::Option* add_whole_option(CLI::App& app, const std::string& name, int& into,
                              const std::string& description) {
    return app
        .add_option_function<std::string>(
            name,
            [&into, name](const std::string& text) {
                const auto v = tools::decimal_whole(text);
                // The range of int is checked before the cast, so a value such as 3000000000 is
                // refused with the option's name instead of being narrowed.
                if (!v || *v < std::numeric_limits<int>::min() ||
                    *v > std::numeric_limits<int>::max())
                    throw CLI::ValidationError(
                        name + " needs a whole number in decimal digits, not '" + text + "'");
                into = int(*v);
            },
            description)
        ->type_name("N");
}

// std::to_chars with no format gives the shortest text that reads back exactly; 32 bytes hold any
// double's, and the returned ptr marks the end, as no terminator is written.
std::string shortest_text(double v) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

}  // namespace brantover::design_tool
