// Safe spellings of texts from a report or a command line.
#include <gtest/gtest.h>

#include "tools/inert_text.hpp"

namespace brantover::tools {
namespace {

TEST(InertText, OneLineKeepsWhatCanBeShownAndSpellsTheRest) {
    struct spelling {
        std::string text, shown;
    } const cases[] = {
        {"Tchebyscheff", "Tchebyscheff"},
        {"`touch PWN` @m \"q\" 'q' \\", "`touch PWN` @m \"q\" 'q' \\"},
        {"a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
        {"\x1b[2J", "\\x1B[2J"},  // a terminal control sequence
        {"del\x7f", "del\\x7F"},  //
        {"\xc2\x9b"
         "31m",
         "\\xC2\\x9B31m"},                    // C1 control in UTF-8
        {"\xff\xfe", "\\xFF\\xFE"},           // no UTF-8 at all
        {"\xc0\xaf", "\\xC0\\xAF"},           // an overlong '/'
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
        {"\xe2\x80\xae"
         "abc",
         "\\xE2\\x80\\xAEabc"},               // right-to-left override
        {"\xe2\x80\xa8", "\\xE2\\x80\\xA8"},  // line separator
        {"Fo = 1 GHz, \xce\xa9 \xe2\x82\xac", "Fo = 1 GHz, \xce\xa9 \xe2\x82\xac"},  // UTF-8
        {"cut \xe2\x82", "cut \\xE2\\x82"},  // a sequence cut short
        {std::string("nul\0x", 5), "nul\\x00x"},
    };
    for (const auto& c : cases) EXPECT_EQ(one_line_text(c.text), c.shown) << c.shown;
}

TEST(InertText, GnuplotStringsAreSingleQuoted) {
    EXPECT_EQ(gnuplot_string("Bessel"), "'Bessel'");
    EXPECT_EQ(gnuplot_string("it's"), "'it'.\"'\".'s'");
    EXPECT_EQ(gnuplot_string("''x"), "''.\"'\".''.\"'\".'x'");
    EXPECT_EQ(gnuplot_string("ends in \\"), "'ends in \\'");
    EXPECT_EQ(gnuplot_string("`rm x` @a \"b\""), "'`rm x` @a \"b\"'");
    EXPECT_EQ(gnuplot_string("one\ntwo"), "'one'.\"\\n\".'two'");
    EXPECT_EQ(gnuplot_string("\r\x1b"), "'\\x0D\\x1B'");
    EXPECT_EQ(gnuplot_string(""), "''");
}

}  // namespace
}  // namespace brantover::tools
