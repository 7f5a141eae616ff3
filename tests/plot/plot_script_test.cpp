// What the gnuplot session is given: each curve's points with their gaps,
// each panel drawing the quantity it is titled with, and texts from the
// report only inside single-quoted strings.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "plot/plot_fixture.hpp"
#include "plot/plot_script.hpp"
#include "tools/small_reports.hpp"

namespace brantover::plot::testing {
namespace {

// The data blocks of a script by name ("$c1", "$u3"), one string per block.
std::map<std::string, std::string> data_blocks(const std::string& script) {
    std::map<std::string, std::string> blocks;
    const std::regex start("^(\\$[a-z][0-9]+) << EOD$");
    std::istringstream in(script);
    std::string line, name;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, start)) {
            name = m[1];
            blocks[name];
        } else if (line == "EOD") {
            name.clear();
        } else if (!name.empty()) {
            blocks[name] += line + "\n";
        }
    }
    return blocks;
}

// For each panel title, the blocks its curves draw.
std::map<std::string, std::vector<std::string>> blocks_by_panel(const std::string& script) {
    std::map<std::string, std::vector<std::string>> drawn;
    std::string title;
    std::istringstream in(script);
    const std::regex title_line("^set title '([^:']*).*'$"), block("(\\$[a-z][0-9]+) using 1:2");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, title_line)) title = m[1];
        if (!line.starts_with("plot ")) continue;
        for (std::sregex_iterator it(line.begin(), line.end(), block), end; it != end; ++it)
            drawn[title].push_back((*it)[1]);
    }
    return drawn;
}

TEST(PlotScript, EachPanelDrawsItsOwnQuantityWithGaps) {
    // The last row has no frequency, so nothing of it can be placed: a gap.
    const picture one = picture_of(only_report(small_bandpass));
    const std::string script = plot_script(one, picture_format::svg);
    EXPECT_EQ(blocks_by_panel(script),
              (std::map<std::string, std::vector<std::string>>{{"Loss", {"$c1"}},
                                                               {"Passband Detail", {"$c2"}},
                                                               {"VSWR", {"$c3", "$u3"}},
                                                               {"Time Delay", {"$c4"}},
                                                               {"Phase", {"$c5"}}}));
    const auto blocks = data_blocks(script);
    EXPECT_EQ(blocks.at("$c1"), "995 -0.17\nNaN NaN\n1005 -0.21\nNaN NaN\n");
    EXPECT_EQ(blocks.at("$c2"), blocks.at("$c1"));
    // The VSWR of 999.000 is the report's limit: a mark, and a gap in the curve.
    EXPECT_EQ(blocks.at("$c3"), "995 1.25\n1000 1\nNaN NaN\nNaN NaN\n");
    EXPECT_EQ(blocks.at("$u3"), "1005 999\n");
    EXPECT_EQ(blocks.at("$c4"), "995 20.9\n1000 21\nNaN NaN\nNaN NaN\n");
    EXPECT_EQ(blocks.at("$c5"), "995 35.5\n1000 -0\nNaN NaN\nNaN NaN\n");
    // The detail repeats the loss: its gaps are counted once.
    EXPECT_EQ(points_left_out(one), 7);

    // Bandpass first, then bandstop, on each panel.
    const std::string both = plot_script(picture_of(only_report(small_both)), picture_format::png);
    EXPECT_EQ(blocks_by_panel(both), (std::map<std::string, std::vector<std::string>>{
                                         {"Loss", {"$c1", "$c2"}},
                                         {"Bandpass Passband Detail", {"$c3"}},
                                         {"Time Delay", {"$c4", "$c5"}},
                                         {"Phase", {"$c6", "$c7"}}}));
    EXPECT_EQ(data_blocks(both).at("$c2"), "995 -20.12\n1000 -72.96\n");
    EXPECT_EQ(data_blocks(both).at("$c6"), "995 35.5\nNaN NaN\n");
}

TEST(PlotScript, TitleFromTheHeader) {
    EXPECT_EQ(picture_of(only_report(small_bandpass)).title,
              "Butterworth Bandpass filter\n"
              "Fo = 1000.000 MHz,  BW = 50.000 MHz,  7 poles,  unloaded Q = 2500");
    EXPECT_EQ(picture_of(only_report(small_both)).title,
              "Bessel BP & BS filter\n"
              "Fo = 1000.000 MHz,  BW = 50.000 MHz,  3 poles,  unloaded Q = 800");
}

TEST(PlotScript, NoDoubleQuotedStringAndNoReportTextOutsideSingleQuotes) {
    // gnuplot expands backquotes and macros in double-quoted strings only.
    std::string text = small_bandpass;
    text.replace(text.find(" Butterworth"), 12, "'`rm -rf x`@");
    const std::string script = plot_script(picture_of(only_report(text)), picture_format::svg);
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        // Outside single-quoted strings, only a line break "\n" and a quote
        // "'" are in double quotes.
        std::string outside;
        bool quoted = false;
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (!quoted && line.compare(k, 3, "\"'\"") == 0) {
                outside += "\"'\"";
                k += 2;
            } else if (line[k] == '\'') {
                quoted = !quoted;
            } else if (!quoted) {
                outside += line[k];
            }
        }
        EXPECT_EQ(outside.find('`'), std::string::npos) << line;
        EXPECT_EQ(outside.find('@'), std::string::npos) << line;
        std::string rest = outside;
        for (const std::string constant : {"\"\\n\"", "\"'\""})
            for (std::size_t at; (at = rest.find(constant)) != std::string::npos;)
                rest.erase(at, constant.size());
        EXPECT_EQ(rest.find('"'), std::string::npos) << line;
    }
    EXPECT_NE(script.find("title ''.\"'\".'`rm -rf x`@ Bandpass filter'.\"\\n\".'Fo = "),
              std::string::npos)
        << script;
}

}  // namespace
}  // namespace brantover::plot::testing
