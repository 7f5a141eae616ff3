// Pictures drawn by gnuplot: well-formed SVG with the panels of each kind of
// report, the note on left-out points, and the shapes of table that gnuplot
// cannot autoscale on its own.
#include <gtest/gtest.h>

#include <algorithm>

#include "plot/gnuplot_pipe.hpp"
#include "plot/plot_fixture.hpp"
#include "plot/touchstone_files.hpp"
#include "plot/xml_check.hpp"
#include "tools/small_reports.hpp"

namespace brantover::plot::testing {
namespace {

// Compares whole entries of svg.texts, so a text that only contains `text`, or is contained in it,
// does not count as found.
bool has_text(const xml_check& svg, const std::string& text) {
    return std::find(svg.texts.begin(), svg.texts.end(), text) != svg.texts.end();
}

// The well-formed document has a declaration, a doctype, both quote styles, entity references and
// a self-closing element. Each broken string fails on one rule: an unclosed element, a missing end
// tag, an unquoted value, a bare ampersand, two roots, an unterminated quote, a repeated
// attribute, text before the root, and empty input.
TEST(XmlCheck, TellsWellFormedFromBroken) {
    EXPECT_TRUE(check_xml("<?xml version=\"1.0\"?>\n<!DOCTYPE svg>\n<svg a='1' b=\"&amp;\">"
                          "<g><text>A &lt; B</text><path d='M0'/></g></svg>\n")
                    .well_formed);
    for (const char* broken : {"<svg><g></svg>", "<svg><g></g>", "<svg a=1></svg>",
                               "<svg>A & B</svg>", "<svg></svg><svg></svg>", "<svg a='1></svg>",
                               "<svg a='1' a='2'></svg>", "text<svg></svg>", ""})
        EXPECT_FALSE(check_xml(broken).well_formed) << broken;
}

class Pictures : public plot_folder {
  protected:
    void SetUp() override {
        plot_folder::SetUp();
        // The base SetUp runs before the check, so the folder is prepared even when the test is
        // then skipped for want of gnuplot.
        if (find_on_path("gnuplot", default_path()).empty())
            GTEST_SKIP() << "gnuplot is not installed";
    }

    // Draws the last report of `report_file` into an SVG and checks it.
    xml_check svg_of(const std::string& report_file) {
        // EXPECT rather than ASSERT, so the checked SVG is still returned after a failed run and
        // the caller's text checks report as well.
        const tool_result r = tool({at(report_file), "-o", at("picture.svg")});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const xml_check svg = check_xml(read_file(at("picture.svg")));
        EXPECT_TRUE(svg.well_formed) << svg.fault;
        return svg;
    }
};

TEST_F(Pictures, OneFilterReportHasFourPanelsUnderItsTitle) {
    // Eleven empty answers take the program's defaults, which the texts below expect as a
    // Chebyshev bandpass of 5 poles, Fo 1000 MHz, BW 50 MHz and Q 1000.
    store(answers({"", "", "", "", "", "", "", "", "", "", ""}), "filter.txt");
    const xml_check svg = svg_of("filter.txt");
    for (const char* panel : {"Loss", "VSWR", "Time Delay", "Phase"})
        EXPECT_TRUE(has_text(svg, panel)) << panel;
    EXPECT_TRUE(has_text(svg, "Tchebyscheff Bandpass filter"));
    EXPECT_TRUE(has_text(svg, "Fo = 1000.000 MHz,  BW = 50.000 MHz,  5 poles,  unloaded Q = 1000"));
    EXPECT_TRUE(has_text(svg, "Frequency (MHz)"));
    // Every value of this report is drawable, so no note on left-out points may appear.
    EXPECT_FALSE(std::any_of(svg.texts.begin(), svg.texts.end(), [](const std::string& t) {
        return t.find("left out") != std::string::npos;
    }));
}

TEST_F(Pictures, BothDesignsShareThreePanels) {
    // The first answer "3" asks for both designs; their table has no VSWR column, so no VSWR
    // panel.
    store(answers({"3", "", "", "", "", "", "", "", "", "", "both.txt"}), "both.txt");
    const xml_check svg = svg_of("both.txt");
    for (const char* text : {"Loss", "Time Delay", "Phase", "Bandpass", "Bandstop"})
        EXPECT_TRUE(has_text(svg, text)) << text;
    EXPECT_FALSE(has_text(svg, "VSWR"));
    EXPECT_TRUE(has_text(svg, "Tchebyscheff BP & BS filter"));
}

TEST_F(Pictures, ReturnLossPanelAndTheNoteOnLeftOutPoints) {
    // The small report leaves out 7 points, one of them a row without a frequency.
    std::string text = small_bandpass;
    // Renaming the heading makes the sixth column read as return loss, which gives the Return Loss
    // panel; the 7 left-out points are those the script test counts.
    const std::string heading = "Phase    VSWR    F/Fo";
    text.replace(text.find(heading), heading.size(), "Phase    Loss    F/Fo");
    write_file(at("small.txt"), text);
    const xml_check svg = svg_of("small.txt");
    EXPECT_TRUE(has_text(svg, "Return Loss"));
    EXPECT_TRUE(has_text(svg, "7 points left out, where the report shows asterisks, Inf or NaN:"));
    EXPECT_TRUE(has_text(svg, "1 row without a frequency, loss 1, time delay 1, phase 1"));
}

TEST_F(Pictures, OneRowAndAPanelWithNothingToDraw) {
    // gnuplot refuses an empty frequency range and a panel without a single
    // point unless it is given ranges of its own.
    auto lines = lines_of(small_bandpass);
    // After both erasures one table row remains, at 1000 MHz with loss -Inf, so the frequency
    // range has zero width and the loss panel has no point; rows are joined with CRLF.
    lines.erase(lines.begin() + 21, lines.begin() + 23);  // keep the 995 and 1000 MHz rows
    lines.erase(lines.begin() + 19);                      // and then only 1000 MHz, loss -Inf
    write_file(at("one.txt"), join_lines(lines, "\r\n"));
    const xml_check svg = svg_of("one.txt");
    EXPECT_TRUE(has_text(svg, "no values to draw"));
    EXPECT_TRUE(has_text(svg, "1 point left out, where the report shows asterisks, Inf or NaN:"));
}

TEST_F(Pictures, PngByItsName) {
    store(answers({"2", "", "", "", "", "", "", "", "", "2", "bs.txt"}), "bs.txt");
    // The upper-case ".PNG" extension alone must select PNG output, checked by the PNG file
    // signature at the start of the file.
    const tool_result r = tool({at("bs.txt"), "-o", at("bs.PNG")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_file(at("bs.PNG")).starts_with("\x89PNG\r\n\x1a\n"));
}

TEST_F(Pictures, WithoutOutputNameThePictureTakesTheReportsName) {
    store(answers({"", "", "", "", "", "", "", "", "", "", "filter.txt"}), "filter.txt");
    // Without -o the picture goes beside the report, with its extension replaced by .svg.
    const tool_result r = tool({at("filter.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(check_xml(read_file(at("filter.svg"))).well_formed);
}

TEST_F(Pictures, TouchstoneFilesOnAReportAndAlone) {
    store(answers({"", "", "", "", "", "", "", "", "", "", "filter.txt"}), "filter.txt");
    // With --normalized the overlay picture is expected to carry F/Fo, and its key names the
    // report as "report 1" and the Touchstone file by its name.
    write_file(at("line.s2p"), delay_line(20.0, 900.0, 1100.0, 201));
    const tool_result over =
        tool({at("filter.txt"), "--overlay", at("line.s2p"), "-o", at("over.svg"), "--normalized"});
    ASSERT_EQ(over.status, 0) << over.err;
    const xml_check svg = check_xml(read_file(at("over.svg")));
    ASSERT_TRUE(svg.well_formed) << svg.fault;
    for (const char* text : {"report 1", "line.s2p",
                             "Passband Detail: loss -0.57 dB at best, "
                             "-1.04 dB at worst, from Flow to Fhigh",
                             "Flow", "Fhigh", "F/Fo"})
        EXPECT_TRUE(has_text(svg, text)) << text;

    // A Touchstone file given alone gets its own title and the four panels, in a picture named
    // after the file.
    const tool_result alone = tool({at("line.s2p")});
    ASSERT_EQ(alone.status, 0) << alone.err;
    const xml_check own = check_xml(read_file(at("line.svg")));
    ASSERT_TRUE(own.well_formed) << own.fault;
    for (const char* text : {"S-parameters of line.s2p", "Loss", "VSWR", "Time Delay", "Phase"})
        EXPECT_TRUE(has_text(own, text)) << text;

    // A one-port alone: its key entry stands on a panel with nothing to draw.
    write_file(at("match.s1p"), "# GHZ S DB R 75\n1 -10 20\n2 -3 40\n3 0 0\n");
    // The one-port file's header gives a 75 ohm reference; the note must say that it is
    // renormalized to 50 ohm.
    const tool_result one_port = tool({at("match.s1p")});
    ASSERT_EQ(one_port.status, 0) << one_port.err;
    const xml_check match = check_xml(read_file(at("match.svg")));
    ASSERT_TRUE(match.well_formed) << match.fault;
    EXPECT_TRUE(has_text(match, "match.s1p"));
    EXPECT_TRUE(
        has_text(match, "match.s1p: S-parameters given at 75 ohm are renormalized to 50 ohm"));
}

}  // namespace
}  // namespace brantover::plot::testing
