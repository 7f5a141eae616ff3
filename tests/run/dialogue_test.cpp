// The design and analysis dialogues, answer by answer, on the values they
// leave in design_data.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "run/defaults.hpp"
#include "run/dialogues.hpp"

namespace brantover {
namespace {

// The defaults of the shipped example file, read by the program's own reader.
default_data example_defaults() {
    // The defaults reader writes to these two streams only, so that a failed read can show both of
    // them in the failure message below.
    std::ostringstream out, err;
    session s;
    s.con = make_console(out);
    s.err = make_console(err);
    // The session's folder is a descriptor on the directory that holds the example file, opened
    // read-only as a directory and closed on exec.
    const std::string folder = std::filesystem::path(BRANTOVER_EXAMPLE_DEF).parent_path().string();
    s.folder.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    default_data def;
    design_data dd;
    // The && means read_defaults runs only after open_defaults succeeds; the design values it also
    // fills are thrown away, and only the defaults are returned.
    const bool read = open_defaults(s) && read_defaults(s, def, dd) == defaults_result::ok;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(read) << out.str() << err.str();
    return def;
}

// One dialogue session whose console answers come from a fixed string and whose console output is
// kept for inspection.
struct dialogue {
    std::istringstream in;
    std::ostringstream out, err;
    session s;
    // Each instance reads the example defaults afresh, so a test can change a field such as ndef
    // or f1def without touching any other test.
    default_data def = example_defaults();
    design_data dd;

    // `in` is declared before `s`, so it already holds the answers when the constructor body hands
    // it to the session as its answer source.
    explicit dialogue(const std::string& answers) : in(answers) {
        s.con = make_console(out);
        s.err = make_console(err);
        s.answers = stream_source(in);
    }
    bool design() {
        const bool ok = design_dialogue(s, def, dd);
        // Flushing makes `out` hold everything written before printed() searches it.
        flush(s.con);
        return ok;
    }
    bool analysis() {
        const bool ok = analysis_dialogue(s, def, dd);
        flush(s.con);
        return ok;
    }
    // True when `piece` occurs anywhere in the whole console output so far.
    bool printed(const std::string& piece) const {
        return out.str().find(piece) != std::string::npos;
    }
};

// Joins the answers as one line each; an empty entry becomes an empty line, which the dialogues
// treat as "take the default".
std::string answers(std::initializer_list<const char*> list) {
    std::string s;
    for (const char* a : list) s += std::string(a) + "\n";
    return s;
}

TEST(DesignDialogue, DesignAnswersOutOfRangeTakeTheDefault) {
    struct choice {
        const char* answer;
        std::int32_t iselect;
        const char* bporbs;
    };
    // 0, 4, -1, an empty answer and nan all fall back to 1 (Bandpass); 2.6 rounds to 3 and 1.5
    // rounds to 2, so fractional answers are rounded before the range check.
    for (const choice& c : {choice{"0", 1, "Bandpass"},
                            {"", 1, "Bandpass"},
                            {"4", 1, "Bandpass"},
                            {"-1", 1, "Bandpass"},
                            {"2.6", 3, "BP & BS"},
                            {"2", 2, "Bandstop"},
                            {"1.5", 2, "Bandstop"},
                            {"nan", 1, "Bandpass"}}) {
        // With response 2 there is no ripple question, so seven answers cover it: design,
        // response, centre frequency, bandwidth, method, count and unloaded Q.
        dialogue d(answers({c.answer, "2", "", "", "", "", ""}));
        ASSERT_TRUE(d.design()) << c.answer;
        EXPECT_EQ(d.dd.iselect, c.iselect) << c.answer;
        EXPECT_EQ(view(d.dd.bporbs), view(make_text20(c.bporbs))) << c.answer;
    }
}

TEST(DesignDialogue, ResponseAndRipple) {
    {
        // Response 5 is out of range and takes iopdef, which is 1 here; that response asks for the
        // ripple, so this pass needs eight answers.
        dialogue d(answers({"", "5", "-0.1", "", "", "", "", ""}));  // response 5 takes iopdef
        ASSERT_TRUE(d.design());
        EXPECT_EQ(d.dd.iop, 1);
        EXPECT_EQ(d.dd.ripple, 0.05f);  // -0.1 takes rippledef
    }
    {
        dialogue d(answers({"", "", "1e-8", "", "", "", "", ""}));  // no ripple factor
        ASSERT_TRUE(d.design());
        EXPECT_EQ(d.dd.ripple, 0.05f);
    }
    {
        dialogue d(answers({"", "", "0.5", "", "", "", "", ""}));
        ASSERT_TRUE(d.design());
        EXPECT_EQ(d.dd.ripple, 0.5f);
    }
    // Responses 2 to 4 never ask for the ripple and set it to 3.0, so one answer fewer is given.
    for (const char* response : {"2", "3", "4"}) {
        dialogue d(answers({"", response, "", "", "", "", ""}));
        ASSERT_TRUE(d.design());
        EXPECT_EQ(d.dd.ripple, 3.0f);
        EXPECT_FALSE(d.printed("RIPPLE")) << response;
    }
}

TEST(DesignDialogue, BandAndDerivedValues) {
    {
        // 0.0001 is not above the limit, so both values take their defaults; 50 over 1000 prints
        // as 5.00 %.
        dialogue d(answers({"", "2", "0.0001", "0.0001", "", "", ""}));  // not above 0.0001
        ASSERT_TRUE(d.design());
        EXPECT_EQ(d.dd.f0, 1000.0f);
        EXPECT_EQ(d.dd.bw, 50.0f);
        EXPECT_TRUE(d.printed("-Desired Bandwidth for Filter    =   5.00 %\r\n"));
    }
    {
        // 0.00011 is just above the limit and is kept; a band of 2000 on it is far too large a
        // percentage for its field, which prints as asterisks.
        dialogue d(answers({"", "2", "0.00011", "2000", "", "", ""}));  // wider than f0
        ASSERT_TRUE(d.design());
        EXPECT_EQ(d.dd.f0, 0.00011f);
        EXPECT_TRUE(d.printed("= ****** %\r\n"));
    }
    {
        dialogue d(answers({"", "2", "1000", "333.3", "", "", "0.1"}));
        ASSERT_TRUE(d.design());
        // The float and double mix here matches the dialogue's arithmetic, so exact equality
        // holds: 1000 - 166.65 gives a lower edge of about 833.35.
        EXPECT_EQ(d.dd.flow, float(1000.0 - 0.5 * double(333.3f)));
        EXPECT_EQ(d.dd.fhigh, float(1000.0 + 0.5 * double(333.3f)));
        // The bandwidth is recomputed from the two edges, not kept as typed, so float rounding of
        // the edges carries into it.
        EXPECT_EQ(d.dd.bw, float(double(d.dd.fhigh) - double(d.dd.flow)));  // from the edges
        EXPECT_EQ(d.dd.tembw, float(double(d.dd.bw) / 1000.0));
        // Pi enters as a float constant widened to double, as in the dialogue.
        EXPECT_EQ(d.dd.dwdw, float(1.0 / (double(d.dd.bw) * double(3.1415927f))));
        EXPECT_EQ(d.dd.qu, 1000.0f);  // exactly 0.1 takes qudef
        EXPECT_TRUE(d.printed("=  33.33 %\r\n"));
    }
    {
        dialogue d(answers({"", "2", "", "", "", "", "0.2"}));
        ASSERT_TRUE(d.design());
        EXPECT_EQ(d.dd.qu, 0.2f);
    }
}

TEST(DesignDialogue, ResonatorCountEnteredDirectly) {
    struct count {
        const char* method;
        const char* n;
        std::int32_t expected;
    };
    // Methods 0 and 3 act as method 1; an empty method and count give the default 5; 0 and -3 are
    // refused in favour of 5; 19.5 rounds to 20, which is still allowed.
    for (const count& c : {count{"1", "1", 1},
                           {"1", "20", 20},
                           {"0", "7", 7},
                           {"3", "7", 7},
                           {"", "", 5},
                           {"1", "0", 5},
                           {"1", "-3", 5},
                           {"1", "19.5", 20}}) {
        dialogue d(answers({"", "2", "", "", c.method, c.n, ""}));
        ASSERT_TRUE(d.design()) << c.n;
        EXPECT_EQ(d.dd.ifunc, 1);
        EXPECT_EQ(d.dd.n, c.expected) << c.n;
        EXPECT_FALSE(d.printed("ERROR")) << c.n;
    }
}

// After the error the method question is asked again, not only the count.
const char* limit_20 =
    "\r\n\r\n"
    "         ERROR: Number of Poles in Filter cannot exceed N = 20.\r\n"
    "         Please re-enter Number of Poles in Filter.\r\n"
    "\r\n"
    "          -Select METHOD for entering Number of Resonators: N\r\n";

TEST(DesignDialogue, MoreThanTwentyResonatorsAreRefusedAndTheMethodIsAskedAgain) {
    // 20.5 rounds to 21; 1e30 and inf are also above 20; each is followed by method 2 with a skirt
    // at 1100 MHz and 40 dB.
    for (const char* n : {"21", "20.5", "1e30", "inf"}) {
        dialogue d(answers({"", "2", "", "", "1", n, "2", "1100", "40", ""}));
        ASSERT_TRUE(d.design()) << n;
        EXPECT_TRUE(d.printed(std::string("Number of Resonators/Poles, N   = ") + limit_20)) << n;
        EXPECT_EQ(d.dd.ifunc, 2);  // the second method was chosen at the repeated question
        EXPECT_EQ(d.dd.n, 4);      // 40 dB at 1100 MHz with the band 975 to 1025
    }
    // A default above 20 is refused in the same way: the user must type a number.
    dialogue d(answers({"", "2", "", "", "", "", "1", "6", ""}));
    // Set after construction but before design(), so the empty count answer takes 25 and is
    // refused; then method 1 with 6 is accepted.
    d.def.ndef = 25;
    ASSERT_TRUE(d.design());
    EXPECT_TRUE(d.printed(limit_20));
    EXPECT_EQ(d.dd.n, 6);
}

TEST(DesignDialogue, BesselAndLinearPhaseStopAtTenResonators) {
    for (const char* response : {"3", "4"}) {
        // 11 is refused under the limit of 10 for these responses; the repeated method question
        // then takes 1 and 10.
        dialogue d(answers({"", response, "", "", "1", "11", "1", "10", ""}));
        ASSERT_TRUE(d.design());
        EXPECT_TRUE(
            d.printed("\r\n\r\n"
                      "         ERROR: Number of Poles in Filter cannot exceed N = 10.\r\n"
                      "         Please re-enter Number of Poles in Filter.\r\n\r\n"));
        EXPECT_FALSE(d.printed("N = 20."));
        EXPECT_EQ(d.dd.n, 10);
    }
    // Butterworth keeps 20.
    dialogue d(answers({"", "2", "", "", "1", "11", ""}));
    ASSERT_TRUE(d.design());
    EXPECT_EQ(d.dd.n, 11);
}

TEST(DesignDialogue, ResonatorCountFromTheSkirtAttenuation) {
    {
        // Butterworth, band 950 to 1050, 40 dB at 1100 MHz.
        dialogue d(answers({"", "2", "1000", "100", "2", "1100", "-40", ""}));
        ASSERT_TRUE(d.design());
        // A skirt above the band makes the upper edge, 1050, the cut-off fc.
        EXPECT_EQ(d.dd.f1, 1100.0f);
        EXPECT_EQ(d.dd.fc, 1050.0f);
        EXPECT_EQ(d.dd.a1, 40.0f);  // -40 taken as 40
        EXPECT_EQ(d.dd.ides, 3);
        EXPECT_EQ(d.dd.n, 7);
        EXPECT_TRUE(
            d.printed("=           -Number of Resonators (N) needed = 7\r\n"
                      "          -Skirt Attenuation (A1) achieved =  40.0 dB\r\n"
                      "          -Unloaded Q in each Resonator    = "));
    }
    {
        // A skirt frequency on the band edge, or inside, takes f1def; below
        // the band the lower edge is the cut-off.
        dialogue d(answers({"2", "2", "1000", "100", "2", "950", "40", ""}));
        d.def.f1def = 900.0f;
        ASSERT_TRUE(d.design());
        EXPECT_EQ(d.dd.f1, 900.0f);
        EXPECT_EQ(d.dd.fc, 950.0f);
        EXPECT_EQ(d.dd.ides, 4);
        EXPECT_EQ(d.dd.n, 2);
    }
    {
        // A count above 20 is shown, then refused.
        dialogue d(answers({"", "2", "1000", "100", "2", "1050.5", "20", "1", "4", ""}));
        ASSERT_TRUE(d.design());
        EXPECT_TRUE(
            d.printed("-Number of Resonators (N) needed =**\r\n"
                      "          -Skirt Attenuation (A1) achieved =  20.0 dB\r\n"
                      "\r\n\r\n         ERROR: Number of Poles in Filter cannot exceed N = 20."));
        EXPECT_EQ(d.dd.n, 4);
    }
}

TEST(DesignDialogue, AFailedResonatorCountLeadsBackToTheMethodQuestion) {
    // Butterworth: 3 dB or less at the skirt cannot be asked for.
    dialogue d(answers({"", "2", "1000", "100", "2", "1100", "3", "1", "4", ""}));
    ASSERT_TRUE(d.design());
    EXPECT_TRUE(
        d.printed("Attenuation at Skirt Frequency, dB = \r\n"
                  "\r\n"
                  "     Error in processing Number of Resonators. Re-start Brantover.\r\n"
                  "     N =  0     A2 =   0.00 dB\r\n"
                  "          -Select METHOD for entering Number of Resonators: N\r\n"));
    EXPECT_EQ(d.dd.ierr, 1);
    EXPECT_EQ(d.dd.n, 4);
}

TEST(AnalysisDialogue, RangeDefaultsAndCorrections) {
    struct range {
        const char *start, *stop, *step;
        float fstart, fmax, delf;
    };
    // Stop 50 is below start 100, so fmax becomes start + 1.01 × step = 105.05; in the 100000 case
    // that sum with step 0.001 rounds back to 100000 in float, whose spacing there is 0.0078125.
    const range cases[] = {
        {"", "", "", 900.0f, 1100.0f, 5.0f},
        {"0.0001", "0.0001", "0.0001", 900.0f, 1100.0f, 5.0f},
        {"100", "200", "100", 100.0f, 200.0f, 10.0f},  // step equal to start: a tenth of it
        {"100", "50", "5", 100.0f, float(100.0 + double(1.01f) * 5.0), 5.0f},
        {"10", "5", "20", 10.0f, float(10.0 + double(1.01f) * 1.0), 1.0f},
        {"100000", "", "0.001", 100000.0f, 100000.0f, 0.001f},  // the stop rounds back to the start
    };
    for (const range& c : cases) {
        // Five answers: start, stop, step, print format and storage.
        dialogue d(answers({c.start, c.stop, c.step, "", ""}));
        // No design pass has run, so the design choice is set by hand; 1 makes the format question
        // appear.
        d.dd.iselect = 1;
        // fmaxdef of 1 lies below the start, so this case exercises the stop correction through
        // the default.
        if (std::string(c.start) == "100000") d.def.fmaxdef = 1.0f;
        ASSERT_TRUE(d.analysis()) << c.start;
        EXPECT_EQ(d.dd.fstart, c.fstart) << c.start;
        EXPECT_EQ(d.dd.fmax, c.fmax) << c.start << " " << c.stop;
        EXPECT_EQ(d.dd.delf, c.delf) << c.start;
    }
}

TEST(AnalysisDialogue, PrintFormatAndStorageAnswers) {
    // Only 2, or 2.4 rounded to 2, gives ivswr 2; every other answer gives 1.
    for (const auto& [answer, ivswr] :
         {std::pair{"0", 1}, {"1", 1}, {"3", 1}, {"", 1}, {"2", 2}, {"2.4", 2}}) {
        dialogue d(answers({"", "", "", answer, ""}));
        d.dd.iselect = 1;
        ASSERT_TRUE(d.analysis());
        EXPECT_EQ(d.dd.ivswr, ivswr) << answer;
    }
    // Both designs: no format question, the storage question is next.
    dialogue both(answers({"", "", "", "2"}));
    both.dd.iselect = 3;
    both.dd.ivswr = 1;
    ASSERT_TRUE(both.analysis());
    EXPECT_FALSE(both.printed("FORMAT"));
    EXPECT_EQ(both.dd.ivswr, 1);
    EXPECT_EQ(both.dd.istore, 2);

    // Only 1 asks for a file name; 0, 1.5 rounded to 2, empty and -1 all give 2 without that
    // prompt.
    for (const auto& [answer, istore] :
         {std::pair{"0", 2}, {"2", 2}, {"1.5", 2}, {"", 2}, {"-1", 2}}) {
        dialogue d(answers({"", "", "", "", answer}));
        d.dd.iselect = 1;
        ASSERT_TRUE(d.analysis());
        EXPECT_EQ(d.dd.istore, istore) << answer;
        EXPECT_FALSE(d.printed("FILENAME")) << answer;
    }
}

TEST(AnalysisDialogue, AFatalAnswerEndsTheDialogue) {
    // "abc" is the answer to the stop frequency, the second line read.
    dialogue d(answers({"", "abc", "", "", ""}));
    d.dd.iselect = 1;
    EXPECT_FALSE(d.analysis());
    // The session's fatal flag is the only record of the failure apart from the two lines on the
    // error stream.
    EXPECT_TRUE(d.s.fatal);
    EXPECT_EQ(d.err.str(),
              "brantover: cannot read the answer to \"Analysis Stop Frequency\" (standard input, "
              "line 2)\r\n"
              "brantover: Bad value during floating point read\r\n");
    EXPECT_FALSE(d.printed("Step"));  // nothing is asked after it
}

}  // namespace
}  // namespace brantover
