// A stored report from anyone is safe to draw: texts of the report and file
// names that would run a command if gnuplot or a shell expanded them are
// drawn as text, and no command runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "plot/gnuplot_pipe.hpp"
#include "plot/plot_fixture.hpp"
#include "plot/xml_check.hpp"
#include "tools/small_reports.hpp"

namespace brantover::plot::testing {
namespace {

struct hostile {
    const char* name;
    std::string response;  // at most 12 characters
    std::string design;    // at most 8
    std::string file;      // name of the report file
    std::string title;     // first line of the picture's title
};

void PrintTo(const hostile& h, std::ostream* os) { *os << h.name; }

// Every command here creates a file whose name begins with PWN.
const hostile cases[] = {
    {"BackquotesInTheResponse", "`>PWN1`", "Bandpass", "r.txt", "`>PWN1` Bandpass filter"},
    {"BackquotesInTheDesign", "Butterworth", "`>PWN2`", "r.txt", "Butterworth `>PWN2` filter"},
    {"SingleQuoteAndShellEscape", "';!>PWN3 #", "'.`>PWN4", "r.txt", "';!>PWN3 # '.`>PWN4 filter"},
    {"DoubleQuoteAndShellEscape", "\";!>PWN5 #", "\"`>PWN6", "r.txt",
     "\";!>PWN5 # \"`>PWN6 filter"},
    {"MacroAndAtSubstitution", "@GPVAL_PWD", "@PWN", "r.txt", "@GPVAL_PWD @PWN filter"},
    {"BackslashAtTheEnd", "ends in \\", "\\", "r.txt", "ends in \\ \\ filter"},
    {"ControlCharacters", "a\x1b[2J\rb", "x\x7fy", "r.txt", "a\\x1B[2J\\x0Db x\\x7Fy filter"},
    {"MarkupCharacters", "<b>&amp;", "</svg>", "r.txt", "<b>&amp; </svg> filter"},
    {"BackquotesInTheFileName", "Butterworth", "Bandpass", "`>PWN7`.txt",
     "Butterworth Bandpass filter"},
    {"ShellAndQuotesInTheFileName", "Butterworth", "Bandpass", "';!>PWN8;\"$(>PWN9)\\.txt",
     "Butterworth Bandpass filter"},
};

class HostileTexts : public plot_folder, public ::testing::WithParamInterface<hostile> {
  protected:
    void SetUp() override {
        plot_folder::SetUp();
        if (find_on_path("gnuplot", default_path()).empty())
            GTEST_SKIP() << "gnuplot is not installed";
    }
};

// The small bandpass report with the response name and design word replaced.
std::string report_with(const std::string& response, const std::string& design) {
    auto lines = lines_of(small_bandpass);
    std::string& exhibiting = lines[4];
    const std::size_t r = exhibiting.find(" Butterworth");
    exhibiting.replace(r, 12, std::string(12 - response.size(), ' ') + response);
    std::string& flow = lines[9];
    const std::size_t d = flow.find("Bandpass");
    flow.replace(d, 8, design + std::string(8 - design.size(), ' '));
    return join_lines(lines, "\r\n");
}

std::vector<std::string> files_made(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find("PWN") != std::string::npos)
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(HostileTexts, DrawnAsTextAndNoCommandRuns) {
    const hostile& h = GetParam();
    const std::string text = report_with(h.response, h.design);
    write_file(dir / h.file, text);
    const stored_report read_back = only_report(text);
    ASSERT_EQ(read_back.header.response, h.response);
    ASSERT_EQ(read_back.header.design, h.design);

    // The picture beside the report, named after it, and a PNG by -o.
    const std::string picture = std::filesystem::path(h.file).replace_extension(".svg").string();
    const tool_result svg = run_plot(dir, {h.file});
    ASSERT_EQ(svg.status, 0) << svg.err;
    const tool_result png = run_plot(dir, {"-o", "p.png", "--", h.file});
    EXPECT_EQ(png.status, 0) << png.err;
    // Only the report and its picture, when the file name holds PWN.
    std::vector<std::string> expected;
    if (h.file.find("PWN") != std::string::npos) expected = {picture, h.file};
    EXPECT_EQ(files_made(dir), expected) << "a command ran";

    const xml_check drawn = check_xml(read_file(dir / picture));
    ASSERT_TRUE(drawn.well_formed) << drawn.fault;
    EXPECT_NE(std::find(drawn.texts.begin(), drawn.texts.end(), h.title), drawn.texts.end())
        << "no title '" << h.title << "'";

    // A comparison shows the file name in its title and the texts in its key.
    const tool_result compared = run_plot(dir, {"--compare", "-o", "c.svg", "--", h.file});
    ASSERT_EQ(compared.status, 0) << compared.err;
    EXPECT_EQ(files_made(dir), expected) << "a command ran";
    const xml_check key = check_xml(read_file(dir / "c.svg"));
    ASSERT_TRUE(key.well_formed) << key.fault;
    EXPECT_NE(std::find(key.texts.begin(), key.texts.end(), "Report 1 of " + h.file),
              key.texts.end());
}

INSTANTIATE_TEST_SUITE_P(InTheReportAndTheFileName, HostileTexts, ::testing::ValuesIn(cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

using HostileFileNames = plot_folder;

// Touchstone files are named in the key by their file names, which may hold
// anything a file name can: drawn as text, and no command runs.
TEST_F(HostileFileNames, TouchstoneFilesNamedInTheKeyAsText) {
    if (find_on_path("gnuplot", default_path()).empty()) GTEST_SKIP() << "no gnuplot";
    write_file(at("r.txt"), small_bandpass);
    const std::string network =
        "# MHZ S MA R 50\n990 0.1 0 0.9 10 0.9 10 0.1 0\n"
        "1000 0.1 0 0.9 0 0.9 0 0.1 0\n1010 0.1 0 0.9 -10 0.9 -10 0.1 0\n";
    struct named {
        std::string file, key;
    } const names[] = {
        {"`>PWN1`.s2p", "`>PWN1`.s2p"},
        {"';!>PWN2;\"$(>PWN3)@x.s2p", "';!>PWN2;\"$(>PWN3)@x.s2p"},
        {"a\x1b[2J.s2p", "a\\x1B[2J.s2p"},
    };
    std::string list;
    for (const auto& n : names) {
        write_file(at(n.file), network);
        list += (list.empty() ? "" : ",") + n.file;
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"r.txt", "--overlay", list, "-o", "o.svg"},
          std::vector<std::string>{"-o", "o.svg", "--overlay", list.substr(list.find(',') + 1),
                                   "--", names[0].file}}) {
        const tool_result r = run_plot(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name.find("PWN") == std::string::npos) continue;
            EXPECT_TRUE(std::any_of(std::begin(names), std::end(names),
                                    [&](const named& n) { return n.file == name; }))
                << "a command made " << name;
        }
        const xml_check svg = check_xml(read_file(at("o.svg")));
        ASSERT_TRUE(svg.well_formed) << svg.fault;
        for (const auto& n : names)
            EXPECT_NE(std::find(svg.texts.begin(), svg.texts.end(), n.key), svg.texts.end())
                << n.key;
    }
}

}  // namespace
}  // namespace brantover::plot::testing
