// The y ranges of panels: delay and phase scaled to the report and the files'
// passbands, so that a full-wave run's stopband noise leaves the passband
// readable; ranges given on the command line; values beyond a range drawn at
// its edge as marks, counted in the note; every refused range named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "plot/plot_fixture.hpp"
#include "plot/script_parts.hpp"
#include "plot/touchstone_files.hpp"
#include "tools/small_reports.hpp"

namespace brantover::plot::testing {
namespace {

using PanelRange = plot_folder;

const filter_answers example = {"", "", "", "", "", "", "", "", "", "", "filter.txt"};

// The least and the most value of a report's column.
std::pair<double, double> extremes(const stored_report& r, std::size_t column) {
    double low = INFINITY, high = -INFINITY;
    for (const auto& row : r.rows)
        if (drawable(row[column])) {
            low = std::min(low, row[column].value);
            high = std::max(high, row[column].value);
        }
    return {low, high};
}

// Every value of a line lies within [low, high]: no line leaves the panel.
void expect_within(const std::vector<curve_point>& line, double low, double high) {
    for (const curve_point& pt : line)
        if (!std::isnan(pt.value)) {
            EXPECT_GE(pt.value, low) << pt.frequency;
            EXPECT_LE(pt.value, high) << pt.frequency;
        }
}

// Marks all at `edge`.
void expect_at(const std::vector<curve_point>& marks, double edge) {
    for (const curve_point& pt : marks) EXPECT_EQ(pt.value, edge) << pt.frequency;
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A bandpass of a full-wave run's kind: loss -0.5 dB at 1000 MHz falling
// 20 dB by 30 MHz either side, a delay of 25 ns while the phase is followed
// (45 MHz either side), and beyond that, at -60 dB, a phase of numerical
// noise, whose delay runs to hundreds of nanoseconds either way.
std::string noisy_bandpass() {
    return two_port(
        900.0, 1100.0, 201, [](double) { return cplx(0.2, 0.0); },
        [](double f) {
            const double off = f - 1000.0;
            const double db = std::max(-0.5 - 20.0 * off * off / 900.0, -60.0);
            const double turns =
                std::abs(off) <= 45.0 ? -f * 25e-3 : std::fmod(f * f * 0.6180339887, 1.0);
            return std::polar(std::pow(10.0, db / 20.0), 2.0 * std::numbers::pi * turns);
        });
}

TEST_F(PanelRange, DelayAndPhaseAreScaledToTheReportAndTheFilesPassband) {
    const stored_report r = only_report(store(answers(example), "filter.txt"));
    write_file(at("noisy.s2p"), noisy_bandpass());
    const std::string script = script_of({at("filter.txt"), "--overlay", at("noisy.s2p")});

    // The report's delay whole, and no more than a little room around it:
    // the file's passband delay (25 ns) lies within.
    const auto [report_low, report_high] = extremes(r, col::delay);
    const auto [low, high] = yrange_of(script, "Time Delay");
    EXPECT_LT(low, report_low);
    EXPECT_GT(high, report_high);
    EXPECT_LT(high - low, 1.2 * (report_high - report_low));

    const drawn_curve delay = curve_of(script, "Time Delay", 1);
    expect_within(delay.line, low, high);
    long passband = 0;
    for (const curve_point& pt : delay.line)
        if (pt.frequency >= 970.0 && pt.frequency <= 1030.0) {
            EXPECT_NEAR(pt.value, 25.0, 1e-6) << pt.frequency;
            ++passband;
        }
    EXPECT_EQ(passband, 61);
    // The noise at the edges as marks, none of them in the passband.
    expect_at(delay.above, high);
    expect_at(delay.below, low);
    const long marks = long(delay.above.size() + delay.below.size());
    EXPECT_GT(marks, 50);
    for (const auto* side : {&delay.above, &delay.below})
        for (const curve_point& pt : *side) EXPECT_GE(std::abs(pt.frequency - 1000.0), 45.0);
    // The report's curve is untouched.
    EXPECT_EQ(curve_of(script, "Time Delay", 0).line.size(), r.rows.size());

    // The phase panel alike, when it has a range of its own.
    const auto [phase_low, phase_high] = yrange_of(script, "Phase");
    const drawn_curve phase = curve_of(script, "Phase", 1);
    long phase_marks = 0;
    if (!std::isnan(phase_low)) {
        expect_within(phase.line, phase_low, phase_high);
        expect_at(phase.above, phase_high);
        expect_at(phase.below, phase_low);
        phase_marks = long(phase.above.size() + phase.below.size());
    }

    // The note says where the scale comes from and counts the marks.
    const auto notes = note_lines(script);
    EXPECT_TRUE(
        has_line(notes, std::string(phase_marks > 0 ? "Time delay and phase" : "Time delay") +
                            " on the scale of the report and the files' passbands (|S21| "
                            "within 20 dB of its best)"))
        << script;
    EXPECT_TRUE(
        has_line(notes, "Triangles at a panel's edge: " + std::to_string(marks + phase_marks) +
                            " points beyond its range, drawn there:"));
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const std::string& l) {
        return l.starts_with("noisy.s2p time delay " + std::to_string(marks));
    }));

    // A file whose every value would lie within such a range leaves the
    // panel to gnuplot's own scale, and the note as it was.
    write_file(at("line.s2p"), delay_line(20.0, 900.0, 1100.0, 201));
    const std::string clean = script_of({at("filter.txt"), "--overlay", at("line.s2p")});
    EXPECT_TRUE(has_line(panel_lines(clean, "Time Delay"), "set autoscale y"));
    EXPECT_TRUE(std::isnan(yrange_of(clean, "Phase").first));
    EXPECT_EQ(clean.find("beyond its range"), std::string::npos);
    EXPECT_EQ(clean.find("on the scale of"), std::string::npos);
}

TEST_F(PanelRange, AGivenRangeOverridesThePanelsScale) {
    // The example: loss down to -64 dB, VSWR up to its limit of 999.
    const stored_report r = only_report(store(answers(example), "filter.txt"));
    const std::string script = script_of({at("filter.txt"), "--range", "loss=-40,0",
                                          "--range=vswr=1,3", "--range", "phase=-200,200"});
    EXPECT_EQ(yrange_of(script, "Loss"), (std::pair{-40.0, 0.0}));
    EXPECT_EQ(yrange_of(script, "VSWR"), (std::pair{1.0, 3.0}));

    // Each value beyond the range is a mark at its edge, at its frequency.
    long loss_beyond = 0, vswr_beyond = 0;
    std::vector<double> below_at;
    for (const auto& row : r.rows) {
        if (row[col::loss].value < -40.0) below_at.push_back(row[col::frequency].value);
        vswr_beyond += row[col::match].value > 3.0;
    }
    loss_beyond = long(below_at.size());
    EXPECT_GT(loss_beyond, 10);
    const drawn_curve loss = curve_of(script, "Loss", 0);
    expect_within(loss.line, -40.0, 0.0);
    EXPECT_TRUE(loss.above.empty());
    expect_at(loss.below, -40.0);
    std::vector<double> marked_at;
    for (const curve_point& pt : loss.below) marked_at.push_back(pt.frequency);
    EXPECT_EQ(marked_at, below_at);
    // The VSWR limit's marks too: at 3, no longer standing for 999 or more.
    const drawn_curve vswr = curve_of(script, "VSWR", 0);
    expect_within(vswr.line, 1.0, 3.0);
    EXPECT_EQ(long(vswr.above.size()), vswr_beyond);
    expect_at(vswr.above, 3.0);
    // The log axis within a decade gets labels of its own, for its panel only.
    EXPECT_TRUE(has_line(panel_lines(script, "VSWR"), "set ytics add (1, 1.5, 2, 3)"));
    EXPECT_EQ(script.find("set ytics add", script.find("set title 'Time Delay'")),
              std::string::npos);
    EXPECT_NE(script.find("set ytics autofreq"), std::string::npos);
    // The report's phase (+-419 degrees) is marked at 200 and -200 as well.
    const drawn_curve phase = curve_of(script, "Phase", 0);
    expect_within(phase.line, -200.0, 200.0);
    expect_at(phase.above, 200.0);
    expect_at(phase.below, -200.0);
    const long phase_beyond = long(phase.above.size() + phase.below.size());
    EXPECT_GT(phase_beyond, 10);
    // A panel not named keeps its scale; the passband detail its own.
    EXPECT_TRUE(has_line(panel_lines(script, "Time Delay"), "set autoscale y"));
    EXPECT_TRUE(curve_of(script, "Passband Detail", 0).below.empty());

    const auto notes = note_lines(script);
    EXPECT_TRUE(has_line(notes, "Triangles at a panel's edge: " +
                                    std::to_string(loss_beyond + vswr_beyond + phase_beyond) +
                                    " points beyond its range, drawn there:"));
    EXPECT_TRUE(has_line(notes, "loss " + std::to_string(loss_beyond) + ", VSWR " +
                                    std::to_string(vswr_beyond) + ", phase " +
                                    std::to_string(phase_beyond)));
    EXPECT_EQ(script.find("values at the report"), std::string::npos);
}

TEST_F(PanelRange, RangesThatCannotBeDrawnAreRefused) {
    write_file(at("small.txt"), small_bandpass);
    write_file(at("both.txt"), small_both);
    write_file(at("line.s2p"), delay_line(1.0, 900.0, 1100.0, 21));
    const std::string small = at("small.txt");
    struct refusal {
        std::vector<std::string> args;
        std::string says;
    } const refusals[] = {
        {{small, "--range", "delay"},
         "--range needs PANEL=LOW,HIGH such as delay=0,60, not 'delay'"},
        {{small, "--range", "delay=0,1,2"}, "not 'delay=0,1,2'"},
        {{small, "--range", "gain=0,1"},
         "--range: no panel 'gain'; the panels are loss, detail, vswr, return-loss, delay, phase"},
        {{small, "--range", "Delay=0,1"}, "no panel 'Delay'"},
        {{small, "--range", "delay=50,50"}, "--range delay=50,50: LOW must be below HIGH"},
        {{small, "--range", "delay=60,0"}, "--range delay=60,0: LOW must be below HIGH"},
        {{small, "--range", "delay=0,inf"},
         "--range delay: LOW and HIGH must be finite numbers, not 'inf'"},
        {{small, "--range", "phase=nan,1"}, "must be finite numbers, not 'nan'"},
        {{small, "--range", "loss=-1e999,0"}, "must be finite numbers, not '-1e999'"},
        {{small, "--range", "loss=,0"}, "must be finite numbers, not ''"},
        {{small, "--range", "vswr=0,3"}, "the VSWR panel has a log scale, LOW must be above 0"},
        {{small, "--range", "delay=0,1", "--range", "delay=0,2"},
         "--range gives the delay panel twice"},
        {{small, "--range", "return-loss=-30,0"},
         "--range return-loss: report 1 gives VSWR, not return loss"},
        {{at("both.txt"), "--range", "vswr=1,3"},
         "--range vswr: a report of both designs has no VSWR or return loss"},
        {{small, "--compare", "--range", "detail=-1,0"},
         "--range detail: a comparison draws no passband detail"},
        {{at("line.s2p"), "--range", "detail=-1,0"},
         "--range detail: Touchstone files drawn alone have no passband detail"},
        {{at("line.s2p"), "--range", "return-loss=-30,0"},
         "Touchstone files drawn alone show VSWR, not return loss"},
        {{small, "--csv", "--range", "loss=-1,0"}, "--csv writes a report's table; --range"},
    };
    for (const auto& f : refusals) {
        SCOPED_TRACE(f.says);
        expect_refused(f.args, f.says);
    }
}

TEST_F(PanelRange, TheFullWaveComblineShowsItsPassbandDelay) {
    // The committed openEMS run of the example's combline (fine mesh), whose
    // stopband stops at about -50 dB with a delay of hundreds of ns either way.
    const std::string fine =
        std::string(BRANTOVER_TEST_DIR) + "/../docs/fullwave/combline-openems-fine.s2p";
    ASSERT_TRUE(std::filesystem::is_regular_file(fine)) << fine;
    const stored_report r = only_report(store(answers(example), "filter.txt"));
    const std::string script = script_of({at("filter.txt"), "--overlay", fine});

    const auto [report_low, report_peak] = extremes(r, col::delay);
    const auto [low, high] = yrange_of(script, "Time Delay");
    EXPECT_LE(high - low, 4.0 * report_peak) << low << " to " << high;
    EXPECT_LT(low, report_low);
    EXPECT_GT(high, report_peak);
    // From Flow to Fhigh the file's delay is drawn, none of it at the edges;
    // the noise beyond is.
    const drawn_curve delay = curve_of(script, "Time Delay", 1);
    expect_within(delay.line, low, high);
    long in_band = 0;
    for (const curve_point& pt : delay.line)
        in_band += !std::isnan(pt.value) && pt.frequency >= 975.0 && pt.frequency <= 1025.0;
    EXPECT_GE(in_band, 130);  // every 0.375 MHz
    for (const auto* side : {&delay.above, &delay.below})
        for (const curve_point& pt : *side)
            EXPECT_FALSE(pt.frequency >= 975.0 && pt.frequency <= 1025.0) << pt.frequency;
    EXPECT_GT(delay.above.size() + delay.below.size(), 50u);
    // The phase, too, on the scale of the report's (+-419 degrees).
    const auto [phase_low, phase_high] = yrange_of(script, "Phase");
    const auto [report_phase_low, report_phase_high] = extremes(r, col::phase);
    EXPECT_LE(phase_high - phase_low, 1.5 * (report_phase_high - report_phase_low));
}

}  // namespace
}  // namespace brantover::plot::testing
