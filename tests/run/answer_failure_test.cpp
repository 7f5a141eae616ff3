// Every question of the program meets the end of input and a bad value: a
// complete answer script, cut after each of its lines or spoiled in the next
// line, must end the run naming that question and that line, with status 2,
// and keep the report stored before.
#include "program_fixture.hpp"

namespace brantover::testing {
namespace {

struct answer {
    const char* line;
    const char* question;  // as the diagnostic names it
};

// A stored Chebyshev filter with its count entered, then a new filter whose
// count comes from a skirt attenuation, not stored: every question asked.
const answer script[] = {
    {"1", "Filter DESIGN"},
    {"1", "Frequency Response"},
    {"", "Desired Passband Ripple Level"},
    {"", "Filter`s Center Frequency"},
    {"", "Filter`s Passband Bandwidth"},
    {"1", "METHOD selected"},
    {"5", "Number of Resonators/Poles"},
    {"", "Unloaded Q in each Resonator"},
    {"", "Analysis Start Frequency"},
    {"", "Analysis Stop Frequency"},
    {"", "Analysis Step Frequency"},
    {"", "Print FORMAT selected"},
    {"1", "Is Output Data STORAGE desired?"},
    {"a.txt", "Enter your FILENAME for Output Data Storage"},
    {"2", "OPERATION selected"},
    {"", "Filter DESIGN"},
    {"", "Frequency Response"},
    {"", "Desired Passband Ripple Level"},
    {"", "Filter`s Center Frequency"},
    {"", "Filter`s Passband Bandwidth"},
    {"2", "METHOD selected"},
    {"", "Out of band Skirt Frequency"},
    {"", "Attenuation at Skirt Frequency"},
    {"", "Unloaded Q in each Resonator"},
    {"", "Analysis Start Frequency"},
    {"", "Analysis Stop Frequency"},
    {"", "Analysis Step Frequency"},
    {"", "Print FORMAT selected"},
    {"", "Is Output Data STORAGE desired?"},
    {"3", "OPERATION selected"},
};
constexpr std::size_t script_lines = std::size(script);
constexpr std::size_t stored_after = 14;  // the report is stored once line 14 is read

std::string first_lines(std::size_t k) {
    std::string s;
    for (std::size_t j = 0; j < k; ++j) s += std::string(script[j].line) + "\n";
    return s;
}

using AnswerFailure = work_folder;

TEST_F(AnswerFailure, TheWholeScriptEndsNormally) {
    const run_result r = play(first_lines(script_lines));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// The run stopped at question k + 1 of the script, with its reason.
void expect_stopped_at(const run_result& r, std::size_t k, const char* reason,
                       const std::filesystem::path& dir) {
    const std::string line = std::to_string(k + 1);
    EXPECT_EQ(r.status, 2) << "line " << line;
    EXPECT_EQ(r.err, "brantover: cannot read the answer to \"" + std::string(script[k].question) +
                         "\" (standard input, line " + line + ")\r\nbrantover: " + reason + "\r\n");
    if (k < stored_after) {
        EXPECT_FALSE(std::filesystem::exists(dir / "a.txt")) << "line " << line;
    } else {
        const std::string stored = read_file(dir / "a.txt");
        EXPECT_TRUE(stored.ends_with("filename: a.txt               \r\n")) << "line " << line;
        EXPECT_EQ(stored, stored_on_console(r.out)) << "line " << line;
    }
}

TEST_F(AnswerFailure, TheEndOfInputAtEveryQuestion) {
    for (std::size_t k = 0; k < script_lines; ++k) {
        std::filesystem::remove(dir / "a.txt");
        expect_stopped_at(play(first_lines(k)), k, "End of file", dir);
    }
}

TEST_F(AnswerFailure, ABadValueAtEveryNumericQuestion) {
    for (std::size_t k = 0; k < script_lines; ++k) {
        if (k + 1 == stored_after) continue;  // a file name is text: any line is a name
        std::filesystem::remove(dir / "a.txt");
        expect_stopped_at(play(first_lines(k) + "12.5abc\n"), k,
                          "Bad value during floating point read", dir);
    }
}

}  // namespace
}  // namespace brantover::testing
