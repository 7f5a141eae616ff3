// The values brantover-design takes: decimal numbers within ranges in
// which every value it gives is a finite number, Touchstone frequencies that
// rise strictly as written, and what the text says of one resonator and of
// the analysis's bandstop table.
#include <charconv>
#include <cmath>

#include "design_tool/design_fixture.hpp"
#include "design_tool/design_sheet.hpp"

namespace brantover::design_tool::testing {
namespace {

using OptionValues = design_tool;

// The same complete Chebyshev command line as the group tests; replacing() swaps single values in
// it.
const std::vector<std::string> cheb = {"--response", "chebyshev", "--n", "5",        "--f0",
                                       "1000",       "--bw",      "50",  "--ripple", "0.1"};

// `args` with the options of `more` (option, value, ...) given instead or added.
std::vector<std::string> replacing(std::vector<std::string> args,
                                   const std::vector<std::string>& more) {
    // Walks `more` as option/value pairs; an unpaired last element is ignored. For example,
    // replacing(cheb, {"--n", "0"}) finds "--n" and overwrites the "5" after it, while
    // "--touchstone" is absent from cheb and so is appended with its value.
    for (std::size_t k = 0; k + 1 < more.size(); k += 2) {
        const auto at = std::find(args.begin(), args.end(), more[k]);
        if (at != args.end()) {
            *(at + 1) = more[k + 1];
        } else {
            args.push_back(more[k]);
            args.push_back(more[k + 1]);
        }
    }
    // `args` was taken by value, so the caller's list is untouched.
    return args;
}

// Every refusal gives status 2, nothing on stdout, and exactly one line on stderr. Note the form
// of the echoed value: text that is not a number is quoted as given ('0x0a'), while an
// out-of-range number is echoed as read ("021" as 21, "1e308" as 1e+308).
TEST_F(OptionValues, RefusedValuesNameTheOptionAndItsRange) {
    // A Butterworth base with no --ripple. The frequency cases add --touchstone to it, so --start,
    // --stop and --step are allowed and only their values are at fault.
    const std::vector<std::string> butterworth = {"--response", "butterworth", "--n",  "3",
                                                  "--f0",       "1000",        "--bw", "50"};
    struct case_ {
        std::vector<std::string> args;
        std::string says;
    } const cases[] = {
        {replacing(cheb, {"--n", "0x0a"}),
         "--n needs a whole number in decimal digits, not '0x0a'"},
        {replacing(cheb, {"--n", "+5"}), "--n needs a whole number in decimal digits, not '+5'"},
        {replacing(cheb, {"--n", "5.0"}), "--n needs a whole number in decimal digits, not '5.0'"},
        {replacing(cheb, {"--n", "021"}), "--n must be 1 to 20 for a chebyshev response, not 21"},
        {{"--response", "bessel", "--n", "11", "--f0", "1000", "--bw", "50"},
         "--n must be 1 to 10 for a bessel response, not 11"},
        {replacing(cheb, {"--n", "0"}), "--n must be 1 to 20 for a chebyshev response, not 0"},
        {replacing(cheb, {"--ripple", "1e-17"}), "--ripple must be from 0.001 to 10 dB, not 1e-17"},
        {replacing(cheb, {"--ripple", "1e308"}),
         "--ripple must be from 0.001 to 10 dB, not 1e+308"},
        {replacing(cheb, {"--ripple", "0"}), "--ripple must be from 0.001 to 10 dB, not 0"},
        {replacing(cheb, {"--ripple", "nan"}), "--ripple needs a decimal number, not 'nan'"},
        {replacing(cheb, {"--qu", "0.05"}),
         "--qu must be 0.1 or more (leave it out for lossless resonators), not 0.05"},
        {replacing(cheb, {"--qu", "-5"}),
         "--qu must be 0.1 or more (leave it out for lossless resonators), not -5"},
        {replacing(cheb, {"--qu", "inf"}), "--qu needs a decimal number, not 'inf'"},
        {replacing(cheb, {"--f0", "0x10"}), "--f0 needs a decimal number, not '0x10'"},
        {replacing(cheb, {"--f0", "1e-300"}), "--f0 must be from 0.001 to 1e+07 MHz, not 1e-300"},
        {replacing(cheb, {"--f0", "2e7"}), "--f0 must be from 0.001 to 1e+07 MHz, not 2e+07"},
        {replacing(cheb, {"--bw", "1e-9"}),
         "--bw must be from 1e-06 Fo to below Fo (0.001 to below 1000 MHz, not 1e-09)"},
        {replacing(cheb, {"--bw", "1000"}),
         "--bw must be from 1e-06 Fo to below Fo (0.001 to below 1000 MHz, not 1000)"},
        {replacing(butterworth,
                   {"--touchstone", "t.s2p", "--start", "0", "--stop", "1", "--step", "1"}),
         "--start must be from 0.001 to 1e+07 MHz, not 0"},
        {replacing(butterworth,
                   {"--touchstone", "t.s2p", "--start", "900", "--stop", "800", "--step", "1"}),
         "--stop must be from --start (900) to 1e+07 MHz, not 800"},
        {replacing(butterworth, {"--touchstone", "t.s2p", "--start", "2400", "--stop",
                                 "2400.00000001", "--step", "1e-12"}),
         "--step must be at least 2.1316282072891822e-12 MHz (the resolution of frequencies up "
         "to --stop), not 1e-12"},
        {replacing(butterworth,
                   {"--touchstone", "t.s2p", "--start", "1", "--stop", "1e6", "--step", "0.01"}),
         "--start, --stop and --step give more than 10000000 frequencies"},
    };
    // Compares stderr whole, prefix and suffix included, unlike the group tests.
    for (const case_& c : cases) {
        const tool_result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "brantover-design: " + c.says + " (see brantover-design --help)\n");
    }
    // None of the refused frequency cases may have written the Touchstone file.
    EXPECT_FALSE(std::filesystem::exists(at("t.s2p")));

    // Leading zeros are decimal: 010 is ten, 09 nine.
    for (const auto& [n, says] :
         {std::pair{"010", "of 10 resonators"}, {"09", "of 9 resonators"}}) {
        // "010" must read as ten, not octal eight, and "09" as nine; the text is matched against
        // the resonator count.
        const tool_result r = run(replacing(cheb, {"--n", n}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
    }
}

// A word of an output that is an infinity or not-a-number however spelled.
bool not_finite(std::string word) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Drops one leading sign, so "-inf" and "+NaN" are caught as well.
    if (word.starts_with('-') || word.starts_with('+')) word.erase(0, 1);
    // For example, "-Infinity" becomes "infinity" and is caught, while "1e+308" is not.
    return word == "inf" || word == "infinity" || word == "nan";
}

// Splits at spaces, commas, newlines, parentheses, semicolons and colons, and returns the first
// non-finite word, or an empty string if there is none. The added " " flushes the last word. For
// example, "Qe = inf MHz" yields "inf".
std::string not_finite_word(const std::string& text) {
    std::string word;
    for (const char c : text + " ") {
        if (c == ' ' || c == ',' || c == '\n' || c == '(' || c == ')' || c == ';' || c == ':') {
            if (not_finite(word)) return word;
            word.clear();
        } else {
            word += c;
        }
    }
    return {};
}

// At the corners of the ranges allowed, every number of the text, the CSV
// and the Touchstone lines (over the whole frequency range) is finite.
TEST(OptionRanges, EveryOutputIsFiniteAtTheirCorners) {
    // An infinite unloaded Q stands for lossless resonators, the corner beyond the finite 0.1.
    constexpr double lossless = std::numeric_limits<double>::infinity();
    // Each value is used both as a multiple of Fo and as a multiple of 1e7 MHz. The values sit at
    // and just around Fo, and at the extremes.
    const double frequencies_mhz[] = {0.001,    0.5, 0.999999, 1.0,
                                      1.000001, 2.0, 1e7};  // x Fo or MHz
    int designs = 0;
    for (const response r :
         {response::chebyshev, response::butterworth, response::bessel, response::linear_phase}) {
        // The smallest orders and each response's own maximum.
        for (const int n : {1, 2, kind_of(r).max_n}) {
            for (const double ripple : {0.001, 10.0}) {
                // Only Chebyshev takes the 10 dB corner; the other responses run at 0.001 alone.
                if (r != response::chebyshev && ripple > 1.0) continue;
                for (const double f0 : {0.001, 1e7}) {
                    for (const double fbw : {1e-6, 0.999999}) {
                        for (const double qu : {0.1, lossless}) {
                            // fbw is a fraction of Fo, so the bandwidth passed is fbw * f0 MHz.
                            // 0.999999 keeps it just below Fo, as --bw requires.
                            filter_spec f{r, filter_design::both, n, f0, fbw * f0, ripple, qu};
                            std::string error;
                            // The corner must itself pass the checks, so these are limits the tool
                            // accepts rather than values beyond them.
                            ASSERT_TRUE(check_filter(f, error)) << error;
                            // Analysis frequencies the loop gives are kept only if they fall
                            // within 0.001 to 1e7 MHz, the range --start and --stop allow.
                            const design_sheet sheet = make_sheet(f, {});
                            std::string lines;
                            for (const filter_design which :
                                 {filter_design::bandpass, filter_design::bandstop})
                                for (const bandstop_lines model : {bandstop_lines::ideal_inverters,
                                                                   bandstop_lines::quarter_wave})
                                    for (const double x : frequencies_mhz)
                                        for (const double freq : {x * f0, x * 1e7})
                                            if (freq >= 0.001 && freq <= 1e7)
                                                append_touchstone_line(lines, sheet, {which, model},
                                                                       freq);
                            // The text, the CSV and the Touchstone lines are each scanned for any
                            // spelling of infinity or NaN.
                            for (const std::string& out :
                                 {design_text(sheet), design_csv(sheet), lines})
                                ASSERT_EQ(not_finite_word(out), "")
                                    << response_option(r) << " n " << n << " ripple " << ripple
                                    << " Fo " << f0 << " FBW " << fbw << " Q " << qu << "\n"
                                    << out;
                            ++designs;
                        }
                    }
                }
            }
        }
    }
    // Per response: 3 orders × 2 Fo × 2 bandwidths × 2 Q = 24 designs. Chebyshev doubles this with
    // two ripples (48), and the other three responses give 24 each.
    EXPECT_EQ(designs, 48 + 3 * 24);  // the ripple is Chebyshev's alone
}

// Frequencies a step of a few units in the last place apart: written in the
// fewest digits that read back as the same number, they rise strictly.
TEST_F(OptionValues, TouchstoneFrequenciesRiseStrictlyAsWritten) {
    // The step 2.2e-12 is just above the smallest that the refused case allows near 2400 MHz
    // (2.13e-12). A span of about 1e-8 / 2.2e-12 ≈ 4545.5 steps gives 4546 points, counting 2400
    // itself.
    const tool_result r =
        run({"--response", "butterworth", "--n", "3", "--f0", "2400", "--bw", "100", "--touchstone",
             at("fine.s2p"), "--start", "2400", "--stop", "2400.00000001", "--step", "2.2e-12"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<double> written;
    for (const std::string& line : lines_of(read_file(at("fine.s2p")))) {
        // Skips blank lines, '!' comment lines and the '#' option line, leaving only data rows.
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        const std::string first = line.substr(0, line.find(' '));
        double f = 0.0;
        // from_chars reads the frequency exactly as written, regardless of locale. The end check
        // rejects any trailing characters.
        const auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), f);
        ASSERT_TRUE(ec == std::errc{} && end == first.data() + first.size()) << line;
        written.push_back(f);
    }
    ASSERT_EQ(written.size(), 4546u);
    // Neighbouring points only a few units in the last place apart must still print as different,
    // increasing numbers.
    for (std::size_t k = 1; k < written.size(); ++k)
        ASSERT_LT(written[k - 1], written[k]) << "point " << k;
}

// With a single resonator both ports share one external Q. Fo/Qe = 1000 / 40 = 25 MHz.
TEST_F(OptionValues, OneResonatorHasOneExternalQ) {
    const tool_result text =
        run({"--response", "butterworth", "--n", "1", "--f0", "1000", "--bw", "50"});
    ASSERT_EQ(text.status, 0) << text.err;
    // g0 g1 / FBW = 2 / 0.05 at each port.
    EXPECT_NE(text.out.find("External Q     Qe     =    40.0000    Fo/Qe      =    25.0000 MHz  "
                            "(at each port)"),
              std::string::npos)
        << text.out;
    // No numbered Qe1 row appears, because there is only one resonator to number.
    EXPECT_EQ(text.out.find("Qe1"), std::string::npos) << text.out;
    EXPECT_TRUE(text.out.starts_with("Butterworth bandpass filter of 1 resonator\n")) << text.out;
    // The Bessel run expects the same Qe of 40 as the Butterworth run.
    const tool_result csv =
        run({"--response", "bessel", "--n", "1", "--f0", "1000", "--bw", "50", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::size_t qe = csv.out.find("\nqe,");
    // The 11 characters are exactly "\nqe,1,,40,\n"; the leading newline ensures the row starts a
    // line.
    EXPECT_EQ(csv.out.substr(qe, 11), "\nqe,1,,40,\n") << csv.out;
    // There must be no second qe row after the first.
    EXPECT_EQ(csv.out.find("\nqe,", qe + 1), std::string::npos) << csv.out;
}

// The analysis's bandstop table is the complement of its bandpass
// transmission; for an even-order Chebyshev prototype that leaves the ripple
// level at Fo: 10 log10(1 - 10^(-0.01)) = -16.43 dB for 0.1 dB, against no
// transmission at all in the lossless classical bandstop filter.
TEST_F(OptionValues, TheBandstopTextNamesTheAnalysisTable) {
    // Even order, so the bandpass transmission is at its ripple level at Fo, not at its peak.
    const tool_result r = run({"--response", "chebyshev", "--ripple", "0.1", "--n", "4", "--f0",
                               "1000", "--bw", "50", "--design", "bandstop"});
    ASSERT_EQ(r.status, 0) << r.err;
    char floor[32];
    // 1 - 10^-0.01 ≈ 0.02276, and 10 log10 of that is ≈ -16.428.
    std::snprintf(floor, sizeof floor, "%.3f dB", 10.0 * std::log10(1.0 - std::pow(10.0, -0.01)));
    // Pins the computed figure, so the text check below matches a known string.
    EXPECT_EQ(std::string(floor), "-16.428 dB");
    EXPECT_NE(r.out.find("Note: brantover's bandstop table is the complement of its bandpass"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(std::string("at Fo the table reads ") + floor), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("this circuit no transmission."), std::string::npos) << r.out;
    // Data only in the CSV: a floored loss, no note.
    const tool_result csv = run({"--response", "chebyshev", "--ripple", "0.1", "--n", "4", "--f0",
                                 "1000", "--bw", "50", "--design", "bandstop", "--csv"});
    // The CSV gives the floored value, not the -16.43 dB that the text quotes.
    EXPECT_NE(csv.out.find("bandstop_loss_at_fo,,,-600,dB\n"), std::string::npos) << csv.out;
    // Only the text carries the note; the CSV holds data alone.
    EXPECT_EQ(csv.out.find("Note"), std::string::npos);
}

}  // namespace
}  // namespace brantover::design_tool::testing
