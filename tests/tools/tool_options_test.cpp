// The command-line handling every companion tool shares.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/tool_options.hpp"

namespace brantover::tools {
namespace {

// status stays empty when parsing lets the tool go on. Otherwise it holds the exit status to end
// with: 0 for help and version, tool_failed for errors.
struct parsed {
    std::optional<int> status;
    std::string out, err, file;
};

// Each call builds its own app with the shared tool setup and one required positional REPORT, and
// it captures what parsing writes to each stream.
parsed parse(const std::vector<std::string>& args) {
    CLI::App app{"Reads a stored report.", "brantover-test"};
    prepare_tool_app(app);
    parsed p;
    app.add_option("REPORT", p.file, "Storage file")->required();
    std::ostringstream out, err;
    p.status = parse_tool_args(app, args, out, err);
    p.out = out.str();
    p.err = err.str();
    return p;
}

TEST(ToolOptions, HelpAndVersionOnStandardOutput) {
    const parsed help = parse({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Reads a stored report."), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("REPORT"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    // -h ends with status 0 even after a file name has been given.
    EXPECT_EQ(parse({"r.txt", "-h"}).status, 0);

    const parsed version = parse({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version line is the name given to the app, a blank, the version and a line end;
    // tool_version gives the same text without the line end.
    EXPECT_EQ(version.out, "brantover-test " BRANTOVER_VERSION_FOR_TESTS "\n");
    EXPECT_EQ(tool_version("brantover-plot"), "brantover-plot " BRANTOVER_VERSION_FOR_TESTS);

    const parsed go_on = parse({"r.txt"});
    // An empty status means go on, with the positional already stored.
    EXPECT_FALSE(go_on.status);
    EXPECT_EQ(go_on.file, "r.txt");
}

// Each failure ends with tool_failed, leaves standard output empty and writes one line to the
// error stream: the name, the message and a pointer to --help. A control byte in an argument is
// written as the four characters \x1B, not as the byte itself.
TEST(ToolOptions, ErrorsAreOneInertLine) {
    struct fault {
        std::vector<std::string> args;
        std::string err;
    } const faults[] = {
        {{}, "brantover-test: REPORT is required (see brantover-test --help)\n"},
        {{"r.txt", "--svg"},
         "brantover-test: The following argument was not expected: --svg "
         "(see brantover-test --help)\n"},
        {{"r.txt", "--\x1b[2J"},
         "brantover-test: The following argument was not expected: --\\x1B[2J "
         "(see brantover-test --help)\n"},
    };
    for (const auto& f : faults) {
        const parsed p = parse(f.args);
        EXPECT_EQ(p.status, tool_failed);
        EXPECT_EQ(p.out, "");
        EXPECT_EQ(p.err, f.err);
    }
    std::ostringstream err;
    // tool_failure turns the newline in its message into a blank, keeping the message on one line,
    // and returns 2. usage_failure also returns 2 and adds the --help pointer.
    EXPECT_EQ(tool_failure(err, "brantover-test", "cannot open 'a\nb'"), 2);
    EXPECT_EQ(err.str(), "brantover-test: cannot open 'a b'\n");
    std::ostringstream usage;
    EXPECT_EQ(usage_failure(usage, "brantover-test", "no list"), 2);
    EXPECT_EQ(usage.str(), "brantover-test: no list (see brantover-test --help)\n");
}

// Numbers on a command line are decimal, whatever C would make of them.
TEST(ToolOptions, NumbersAreDecimal) {
    struct whole {
        const char* text;
        std::optional<long> value;
    } const wholes[] = {
        {"10", 10},   {"010", 10}, {"09", 9},   {"-3", -3},
        {"0x0a", {}}, {"+5", {}},  {"1e1", {}}, {"5.0", {}},
        {" 5", {}},   {"", {}},    {"-", {}},   {"99999999999999999999", {}},
    };
    // "010" reads as 10 and "09" as 9, where C's base detection would take the leading zero as
    // octal. Hex, a plus sign, an exponent, a fraction, blanks, an empty text, a lone sign and a
    // value beyond long are all refused.
    for (const whole& w : wholes) EXPECT_EQ(decimal_whole(w.text), w.value) << w.text;
    struct real {
        const char* text;
        std::optional<double> value;
    } const reals[] = {
        {"2400", 2400.0}, {"010", 10.0}, {"2.4e3", 2400.0}, {"-0.5", -0.5}, {".5", 0.5},
        {"0x10", {}},     {"inf", {}},   {"nan", {}},       {"1e400", {}},  {"+1", {}},
        {"1,5", {}},      {"", {}},      {"1e", {}},
    };
    // Reals allow an exponent and a leading point. They refuse hex, inf and nan, a value beyond
    // double such as 1e400, a plus sign, a decimal comma and an exponent without digits.
    for (const real& r : reals) EXPECT_EQ(decimal_real(r.text), r.value) << r.text;
}

}  // namespace
}  // namespace brantover::tools
