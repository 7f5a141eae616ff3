// Reading Touchstone files: the same network written every way the format
// allows reads the same; reference impedances other than 50 ohm are
// renormalized; malformed lines are named; notes; the bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/files.hpp"
#include "tools/touchstone_file.hpp"
#include "tools/touchstone_reader.hpp"

namespace brantover::tools::testing {
namespace {

using brantover::testing::write_file;
using cplx = std::complex<double>;

// Turns an angle in degrees into radians for std::polar, so the table below reads like a
// Touchstone MA file. For example, polar_deg(0.5, 60) is 0.25 + 0.433012701892219j, which is the
// RI pair that ri-hz.S2P gives for S11 at 1 GHz.
cplx polar_deg(double magnitude, double degrees) {
    return std::polar(magnitude, degrees * std::numbers::pi / 180.0);
}

// Gathers everything one call of read_touchstone yields, so each case checks the verdict, the
// points, the summary and the error from one value. ok stays false unless the reader reports
// success.
struct read_result {
    bool ok = false;
    std::vector<s_parameters> points;
    touchstone_summary summary;
    read_error error;
};

// Reads text held in memory under a file name. The name matters: a Touchstone 1.1 file without a
// [Number of Ports] takes its port count from the extension, as the .s1p, .s2p and .txt cases
// show. Each point the reader hands to the callback is copied, in order, into points.
read_result read_text(const std::string& name, const std::string& text) {
    read_result r;
    r.ok = read_touchstone(
        name, text, [&](const s_parameters& p) { r.points.push_back(p); }, r.summary, r.error);
    return r;
}

// Compares by the distance between the two values in the complex plane, not component by
// component. It prints both values so that a failing case shows what was read.
void expect_near(cplx got, cplx want, double tolerance, const char* what) {
    EXPECT_LT(std::abs(got - want), tolerance) << what << ": " << got << " against " << want;
}

// The test network at 1 GHz and 1.5 GHz, by magnitude and angle in degrees;
// S21 and S12 differ, so that their order in a file shows.
struct network_point {
    // Given in GHz. The checks multiply it by 1e9, because the reader delivers frequencies in Hz.
    double ghz;
    // The values at 50 ohm that every file in the first test must read to. One-port files use only
    // s11.
    cplx s11, s21, s12, s22;
};
// Two points, so that each file must keep its frequencies increasing and keep every point's values
// apart from the next point's.
const network_point network[] = {
    {1.0, polar_deg(0.5, 60), polar_deg(0.8, -45), polar_deg(0.1, 90), polar_deg(0.25, -120)},
    {1.5, polar_deg(0.2, -30), polar_deg(0.95, 135), polar_deg(0.05, -10), polar_deg(0.4, 170)},
};

// The values of the files below, worked out apart from the reader (RI and
// dB to 15 digits from the magnitudes and angles above).
TEST(TouchstoneReader, TheSameNetworkInEveryFormatUnitAndVersion) {
    // ports is the count the summary must report. For a one-port file the checks expect S21, S12
    // and S22 to stay 0.
    struct file {
        std::string name, text;
        int ports;
    } const files[] = {
        {"ma.s2p",
         "! magnitude and angle, GHz\n"
         "# GHz S MA R 50\n"
         "1.0 0.5 60 0.8 -45 0.1 90 0.25 -120\n"
         "1.5 0.2 -30 0.95 135 0.05 -10 0.4 170\n",
         2},
        {"ri-hz.S2P",
         "#\thz s ri r 50\r\n"
         "1e9 0.25 0.433012701892219 0.565685424949238 -0.565685424949238 "
         "6.12323399573677e-18 0.1 -0.125 -0.21650635094611\r\n"
         "1500000000 0.173205080756888 -0.1 -0.67175144212722 0.67175144212722 "
         "0.0492403876506104 -0.00868240888334652 -0.393923101204883 0.0694592710667721\r\n",
         2},
        {"db-mhz.s2p",
         "# MHZ S DB R 50 ! the parameters go on over lines\n"
         "1000 -6.02059991327962 60 ! S11\n"
         "     -1.93820026016113 -45 -20 90\n"
         "     -12.0411998265592 -120\n"
         "\n"
         "1500 -13.9794000867204 -30 -0.445527894223045 135\n"
         "     -26.0205999132796 -10 -7.95880017344075 170\n",
         2},
        // Neither an option line nor a name that tells the ports: GHz, MA,
        // 50 ohm, and two ports by the nine values of the first data line.
        {"measured.txt",
         "1 0.5 60 0.8 -45 0.1 90 0.25 -120\n"
         "1.5 0.2 -30 0.95 135 0.05 -10 0.4 170\n",
         2},
        {"v2-12_21.ts",
         "! written by hand\n"
         "[Version] 2.0\n"
         "# GHZ S DB R 50\n"
         "[Number of Ports] 2\n"
         "[Two-Port Data Order] 12_21\n"
         "[Number of Frequencies] 2\n"
         "[Network Data]\n"
         "1.0 -6.02059991327962 60 -20 90 -1.93820026016113 -45 -12.0411998265592 -120\n"
         "1.5 -13.9794000867204 -30 -26.0205999132796 -10\n"
         "    -0.445527894223045 135 -7.95880017344075 170\n"
         "[End]\n",
         2},
        {"v2-21_12.s2p",
         "[version] 2.0\n"
         "# KHz S RI\n"
         "[Number  of  Ports] 2\n"
         "[Two-Port Data Order] 21_12\n"
         "[Number of Frequencies] 2\n"
         "[Reference]\n"
         "50 50\n"
         "[Begin Information]\n"
         "[Manufacturer] anyone, with # and 7 in it\n"
         "[End Information]\n"
         "[Network Data]\n"
         "1e6 +0.25 +0.433012701892219 0.565685424949238 -0.565685424949238 "
         "6.12323399573677e-18 0.1 -0.125 -0.21650635094611\n"
         "1.5E+06 0.173205080756888 -0.1 -0.67175144212722 0.67175144212722 "
         "0.0492403876506104 -0.00868240888334652 -0.393923101204883 0.0694592710667721\n"
         "[End]\n"
         "anything after the end is not read\n",
         2},
        // With the byte-order mark of a text saved by a Windows editor.
        {"ma.s1p", "\xEF\xBB\xBF# GHz S MA R 50\n1.0 0.5 60\n1.5 0.2 -30\n", 1},
        {"ri.s1p", "# HZ S RI\n1e9 0.25 0.433012701892219\n1.5e9 0.173205080756888 -0.1\n", 1},
        {"db-v2.ts",
         "[Version] 2.0\n# MHz S DB R 50\n[Number of Ports] 1\n[Number of Frequencies] 2\n"
         "[Network Data]\n1000 -6.02059991327962 60\n1500 -13.9794000867204 -30\n[End]\n",
         1},
    };
    // Each file writes the same network in its own unit, format, line ends, version and value
    // order, and must read to the same two points.
    for (const auto& f : files) {
        // Names the file in any failure, because every case runs the same checks.
        SCOPED_TRACE(f.name);
        const auto r = read_text(f.name, f.text);
        // Stops this case if the read fails, since the checks below would only index an empty or
        // partial points vector. The message shows the reader's line and reason.
        ASSERT_TRUE(r.ok) << r.error.line << ": " << r.error.message;
        EXPECT_EQ(r.summary.layout.ports, f.ports);
        // Two points through the callback, and the summary's own count must agree with them.
        ASSERT_EQ(r.points.size(), 2u);
        EXPECT_EQ(r.summary.points, 2);
        for (std::size_t k = 0; k < 2; ++k) {
            const auto& want = network[k];
            const auto& got = r.points[k];
            // Checks the ratio to 1 within 1e-12, which is a relative bound: about 1 mHz at 1 GHz.
            // For example, 1e6 in kHz, 1000 in MHz and 1e9 in Hz must all come out as 1e9 Hz.
            EXPECT_NEAR(got.frequency / (want.ghz * 1e9), 1.0, 1e-12);
            expect_near(got.s11, want.s11, 1e-9, "S11");
            // A one-port point has no S21, S12 or S22, so they are expected as 0 rather than the
            // two-port values.
            expect_near(got.s21, f.ports == 2 ? want.s21 : 0.0, 1e-9, "S21");
            expect_near(got.s12, f.ports == 2 ? want.s12 : 0.0, 1e-9, "S12");
            expect_near(got.s22, f.ports == 2 ? want.s22 : 0.0, 1e-9, "S22");
        }
        // The summary's first and last frequencies are in Hz whatever unit the file used. For
        // example, 1000 MHz times 1e6 gives exactly 1e9.
        EXPECT_DOUBLE_EQ(r.summary.first_frequency, 1e9);
        EXPECT_DOUBLE_EQ(r.summary.last_frequency, 1.5e9);
    }
}

// With [Matrix Format] Lower or Upper, a two-port point has 3 pairs: S11, the one off-diagonal
// term and S22. The line below therefore has 7 values. Because the file gives the same
// off-diagonal value either way, both triangles must read alike.
TEST(TouchstoneReader, TrianglesOfAReciprocalTwoPort) {
    for (const char* triangle : {"Lower", "Upper"}) {
        SCOPED_TRACE(triangle);
        const auto r =
            read_text("t.ts", std::string("[Version] 2.0\n# GHz S MA R 50\n") +
                                  "[Number of Ports] 2\n[Number of Frequencies] 1\n"
                                  "[Matrix Format] " +
                                  triangle + "\n[Network Data]\n1 0.5 60 0.8 -45 0.25 -120\n");
        ASSERT_TRUE(r.ok) << r.error.line << ": " << r.error.message;
        ASSERT_EQ(r.points.size(), 1u);
        expect_near(r.points[0].s11, network[0].s11, 1e-12, "S11");
        expect_near(r.points[0].s21, network[0].s21, 1e-12, "S21");
        // S12 is compared with the network's S21: the reader must mirror the one given
        // off-diagonal term into the missing one.
        expect_near(r.points[0].s12, network[0].s21, 1e-12, "S12");
        expect_near(r.points[0].s22, network[0].s22, 1e-12, "S22");
    }
}

// --- Reference impedances ---

// S-parameters of a two-port of chain matrix [A B; C D] between real port
// impedances z1 and z2, by the closed forms for unequal references (for
// example Pozar, Microwave Engineering, table 4.2): a route apart from the
// wave transformation the reader uses.
struct chain {
    // The entries of the chain (ABCD) matrix, relating port 1 voltage and current to those of port
    // 2.
    cplx a, b, c, d;
};

// Works from the closed forms, not from waves, so the expected values do not share any step with
// the reader's renormalization.
s_parameters from_chain(const chain& m, double z1, double z2) {
    // The denominator shared by all four terms. Trace series(50) at z1 = z2 = 50: 50 + 50 + 0 + 50
    // = 150.
    const cplx den = m.a * z2 + m.b + m.c * z1 * z2 + m.d * z1;
    s_parameters s;
    // In the same trace, s11 = (50 + 50 - 0 - 50) / 150 = 1/3 and s21 = 100 / 150 = 2/3. These
    // match the hand-worked series resistor of the next test.
    s.s11 = (m.a * z2 + m.b - m.c * z1 * z2 - m.d * z1) / den;
    // s12 carries the determinant AD - BC. Each helper below gives 1: series and shunt give 1·1 -
    // 0, and a line gives cos² + sin². Products keep it, so s12 equals s21 for these networks.
    s.s12 = 2.0 * (m.a * m.d - m.b * m.c) * std::sqrt(z1 * z2) / den;
    s.s21 = 2.0 * std::sqrt(z1 * z2) / den;
    s.s22 = (-m.a * z2 + m.b - m.c * z1 * z2 + m.d * z1) / den;
    return s;
}

// An impedance z in series between the ports.
chain series(cplx z) { return {1.0, z, 0.0, 1.0}; }
// An admittance y across the ports.
chain shunt(cplx y) { return {1.0, 0.0, y, 1.0}; }
// Cascades two chain matrices by matrix product, x on the port 1 side. The order matters: shunt
// then series is not series then shunt.
chain product(const chain& x, const chain& y) {
    return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c,
            x.c * y.b + x.d * y.d};
}
// A lossless transmission line of characteristic impedance zc and electrical length in radians. At
// zero length it is the identity matrix.
chain line(double zc, double radians) {
    const cplx j(0.0, 1.0);
    return {std::cos(radians), j * zc * std::sin(radians), j * std::sin(radians) / zc,
            std::cos(radians)};
}

// Formats one complex value as an RI pair with a leading space, so that pieces concatenate onto a
// data line after the frequency.
std::string ri(cplx v) {
    char buffer[80];
    // 17 significant digits let every double round-trip through text exactly. Any difference in
    // the read values then comes from the reader and not from the formatting.
    std::snprintf(buffer, sizeof buffer, " %.17g %.17g", v.real(), v.imag());
    return buffer;
}

TEST(TouchstoneReader, ReferencesWorkedOutByHand) {
    // A 25 ohm load, matched at 25 ohm, reflects (25 - 50) / (25 + 50) at
    // 50 ohm; a series resistor of 50 ohm reflects 50 / (50 + 2 Z0) and
    // passes 2 Z0 / (50 + 2 Z0): 1/2 and 1/2 at 25 ohm, 1/3 and 2/3 at 50.
    struct hand {
        std::string name, text;
        cplx s11, s21;
    } const cases[] = {
        {"load.s1p", "# GHz S RI R 25\n1 0 0\n", -1.0 / 3.0, 0.0},
        {"load.ts",
         "[Version] 2.0\n# GHz S RI\n[Number of Ports] 1\n[Number of Frequencies] 1\n"
         "[Reference] 25\n[Network Data]\n1 0 0\n[End]\n",
         -1.0 / 3.0, 0.0},
        {"resistor.s2p", "# GHz S MA R 25\n1 0.5 0 0.5 0 0.5 0 0.5 0\n", 1.0 / 3.0, 2.0 / 3.0},
        // [Reference] wins over the option line's R, wherever it stands.
        {"resistor.ts",
         "[Version] 2.0\n[Number of Ports] 2\n[Reference] 25 25\n# GHz S MA R 75\n"
         "[Two-Port Data Order] 12_21\n[Number of Frequencies] 1\n[Network Data]\n"
         "1 0.5 0 0.5 0 0.5 0 0.5 0\n[End]\n",
         1.0 / 3.0, 2.0 / 3.0},
    };
    // Each case's values are given at 25 ohm and must come back renormalized to 50 ohm, with one
    // note saying so.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read_text(c.name, c.text);
        ASSERT_TRUE(r.ok) << r.error.line << ": " << r.error.message;
        ASSERT_EQ(r.points.size(), 1u);
        expect_near(r.points[0].s11, c.s11, 1e-12, "S11");
        expect_near(r.points[0].s21, c.s21, 1e-12, "S21");
        // The cases are reciprocal, so S12 is expected to equal S21. For the one-port load both
        // are expected as 0.
        expect_near(r.points[0].s12, c.s21, 1e-12, "S12");
        // Only a two-port file has an S22. The series resistor is symmetric, so S22 equals S11.
        expect_near(r.points[0].s22, r.summary.layout.ports == 2 ? c.s11 : 0.0, 1e-12, "S22");
        ASSERT_EQ(r.summary.notes.size(), 1u);
        EXPECT_EQ(r.summary.notes[0], "S-parameters given at 25 ohm are renormalized to 50 ohm");
    }
}

TEST(TouchstoneReader, PerPortReferencesAgainstTheChainMatrix) {
    // Asymmetric networks, given with 25 ohm at port 1 and 75 ohm at port 2.
    const cplx j(0.0, 1.0);
    // None of these networks is symmetric, so S11 and S22 differ, and a reader that swapped the
    // two port references would fail.
    const chain networks[] = {
        series(30.0 + 40.0 * j),
        product(series(10.0 + 80.0 * j), shunt(0.004 - 0.02 * j)),
        product(line(70.0, 1.0), shunt(-0.01 * j)),
        product(product(shunt(0.03 * j), line(35.0, 2.2)), series(5.0 - 60.0 * j)),
    };
    for (const auto& m : networks) {
        // given is what the file holds, at 25 ohm on port 1 and 75 ohm on port 2. want is the same
        // chain matrix worked out at 50 ohm on both ports.
        const s_parameters given = from_chain(m, 25.0, 75.0);
        const s_parameters want = from_chain(m, 50.0, 50.0);
        // The two impedances of [Reference] stand on lines of their own, so the keyword's values
        // must be read across lines. The frequency is 100 MHz.
        const auto r = read_text("n.ts",
                                 "[Version] 2.0\n# MHz S RI\n[Number of Ports] 2\n"
                                 "[Two-Port Data Order] 21_12\n[Number of Frequencies] 1\n"
                                 "[Reference]\n25\n75\n[Network Data]\n100" +
                                     ri(given.s11) + ri(given.s21) + ri(given.s12) + ri(given.s22) +
                                     "\n[End]\n");
        ASSERT_TRUE(r.ok) << r.error.line << ": " << r.error.message;
        ASSERT_EQ(r.points.size(), 1u);
        expect_near(r.points[0].s11, want.s11, 1e-12, "S11");
        expect_near(r.points[0].s21, want.s21, 1e-12, "S21");
        expect_near(r.points[0].s12, want.s12, 1e-12, "S12");
        expect_near(r.points[0].s22, want.s22, 1e-12, "S22");
        ASSERT_EQ(r.summary.notes.size(), 1u);
        // The note names each port's impedance when they differ, unlike the single value of the
        // previous test.
        EXPECT_EQ(r.summary.notes[0],
                  "S-parameters given at 25 ohm (port 1) and 75 ohm (port 2) are renormalized to "
                  "50 ohm");
        // The summary keeps the impedances the file gave, not the 50 ohm the values were
        // renormalized to.
        EXPECT_EQ(r.summary.layout.reference, (std::array<double, 2>{25.0, 75.0}));
    }
}

// --- Notes ---

TEST(TouchstoneReader, NotesOfWhatIsPassedOverOrAssumed) {
    // points is the count the summary must report. notes are the exact notes, in order, that a
    // successful read must leave.
    struct noted {
        std::string name, text;
        long points;
        std::vector<std::string> notes;
    } const cases[] = {
        // In a 1.1 two-port the noise data begins where the frequency falls back.
        {"amp.s2p",
         "# GHz S MA R 50\n"
         "1 0.5 60 0.8 -45 0.1 90 0.25 -120\n"
         "2 0.2 -30 0.95 135 0.05 -10 0.4 170\n"
         "! noise: f, NFmin, |Gopt|, angle, Rn\n"
         "2 1.2 0.3 45 0.2\n"
         "3 1.5 0.35 60 0.25\n",
         2,
         {"noise data on lines 5-6 ignored"}},
        {"amp.ts",
         "[Version] 2.0\n# GHz S MA R 50\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n"
         "[Number of Frequencies] 1\n[Number of Noise Frequencies] 2\n[Network Data]\n"
         "1 0.5 60 0.8 -45 0.1 90 0.25 -120\n"
         "[Noise Data]\n1 1.2 0.3 45 0.2\n2 1.5 0.35 60 0.25\n[End]\n",
         1,
         {"[Noise Data] on lines 9-12 ignored"}},
        {"bare.s1p",
         "1 0.5 60\n",
         1,
         {"no option line: frequencies in GHz, S-parameters as magnitude and angle, 50 ohm, as "
          "Touchstone takes them then"}},
        {"twice.s1p",
         "# MHz S RI R 50\n1 0.5 0.1\n# GHz S DB R 75\n2 0.5 0.2\n",
         2,
         {"the option line on line 3 is ignored: only the first option line of a Touchstone 1.1 "
          "file counts, and before the data"}},
    };
    // Each file reads successfully. The passed-over data shows only as a note and in the point
    // count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read_text(c.name, c.text);
        ASSERT_TRUE(r.ok) << r.error.line << ": " << r.error.message;
        EXPECT_EQ(r.summary.points, c.points);
        // Compares whole vectors, so an extra note fails the case as surely as a missing or
        // reworded one.
        EXPECT_EQ(r.summary.notes, c.notes);
    }
    // The ignored option line changed nothing: MHz and RI at 50 ohm.
    const auto r = read_text("twice.s1p", cases[3].text);
    ASSERT_EQ(r.points.size(), 2u);
    // 2 in MHz is 2e6 Hz. Had the later GHz option line been applied, it would be 2e9.
    EXPECT_DOUBLE_EQ(r.points[1].frequency, 2e6);
    // Read as RI, the pair is 0.5 + 0.2j. Read as dB and angle, as the ignored line says, it would
    // be a different value.
    expect_near(r.points[1].s11, cplx(0.5, 0.2), 1e-15, "S11");
}

// --- Malformed files ---

TEST(TouchstoneReader, MalformedLinesAreNamed) {
    const std::string v2 =
        "[Version] 2.0\n# GHz S MA R 50\n[Number of Ports] 2\n[Two-Port Data Order] 12_21\n";
    const std::string v2_data = v2 + "[Number of Frequencies] 2\n[Network Data]\n";
    const std::string point1 = "1 0.5 60 0.8 -45 0.1 90 0.25 -120\n";
    // point2.substr(3) drops the "1.5" and keeps the values, so "2" + point2.substr(3) is a third
    // point at a higher frequency. Its only fault is exceeding the count.
    const std::string point2 = "1.5 0.2 -30 0.95 135 0.05 -10 0.4 170\n";
    // line is the line the reader must name, 0 for faults of the whole file. An empty says marks a
    // file that must read without error.
    struct fault {
        std::string name, text;
        long line;
        std::string says;
    } const faults[] = {
        // Values and points.
        {"x.s2p", "# GHz S MA R 50\n" + point1 + "1.5 0.2 -30 0.95 O.5 0.05 -10 0.4 170\n", 3,
         "'O.5' is not a number"},
        {"x.s1p", "1 0.5 inf\n", 1, "'inf' is not a number in the range of the reader"},
        {"x.s1p", "1 1e999 0\n", 1, "'1e999' is not a number in the range of the reader"},
        {"x.s1p", "1 0.5 +-3\n", 1, "'+-3' is not a number"},
        {"x.s1p", "1 0.5 60\n1 0.4 50\n", 2, "frequency '1' does not increase: line 1 has '1'"},
        {"x.s2p", point2 + point1, 2,
         "frequency '1' does not increase (line 1 has '1.5'), and the line is no noise data "
         "either: a noise data line has 5 values"},
        {"x.s1p", "-1 0.5 60\n", 1, "a negative frequency '-1'"},
        {"x.s1p", "# HZ\n1e300 0.5 60\n# GHz\n", 0, ""},  // read: 1e300 Hz is a number
        {"x.s1p", "1e300 0.5 60\n", 1, "frequency '1e300' is out of range"},
        {"x.s1p", "1 0.5 60 0.2\n", 1,
         "a point begins with its frequency and whole pairs of values; this line has 4 values"},
        {"x.s1p", "1 0.5 60 0.2 10\n", 1,
         "a point of this file has 3 values (the frequency and 1 pair); this line has 5 (a "
         "one-port file, by its name)"},
        {"x.s2p", "1 0.5 60\n2 0.4 50\n", 2,
         "the line goes on with the point of line 1 and holds whole pairs of values, but has 3 "
         "values (a two-port file, by its name)"},
        {"x.s2p", "1 0.5 60 0.8 -45\n0.1 90 0.25 -120 0.3 10\n", 2,
         "a point of this file has 9 values (the frequency and 4 pairs); with this line the "
         "point of line 1 has 11"},
        {"x.s2p", "1 0.5 60\n\n! nothing more\n", 3,
         "the point that begins on line 1 is cut short: it has 3 of its 9 values"},
        {"x.s1p", "1 -0.5 60\n", 1, "a magnitude cannot be negative: '-0.5'"},
        {"x.s1p", "# DB\n1 7000 0\n", 2, "'7000' dB is out of range"},
        {"x.s1p", "# RI R 150\n1 -2 0\n", 2,
         "the network of this point has no S-parameters at 50 ohm: it would oscillate with 50 "
         "ohm ports"},
        // The option line.
        {"x.s2p", "# GHz Y MA R 50\n", 1, "Y-parameters are not read: only S-parameters are"},
        {"x.s2p", "# GHz z RI\n", 1, "Z-parameters are not read: only S-parameters are"},
        {"x.s2p", "# H\n", 1, "H-parameters are not read"},
        {"x.s2p", "# G\n", 1, "G-parameters are not read"},
        {"x.s2p", "# GHz S MA MHz\n", 1, "the option line gives two frequency units"},
        {"x.s2p", "# GHz S XY\n", 1, "'XY' is no option: the option line gives a frequency unit"},
        {"x.s2p", "# GHz S MA R\n", 1, "R on the option line is not followed by an impedance"},
        {"x.s2p", "# GHz S MA R fifty\n", 1, "'fifty' is not a number"},
        {"x.s2p", "# GHz S MA R 0\n", 1, "a reference impedance is a number of ohms above 0"},
        // The number of ports of a 1.1 file.
        {"x.s4p", "1 0.5 60\n", 1, "the file's name says 4 ports: only one- and two-port files"},
        {"x.txt", "1 0.5 60 0.8 -45\n", 1,
         "cannot tell a one-port from a two-port: the file's name does not end in .s1p or .s2p, "
         "and its first data line has 5 values, not 3 or 9"},
        {"x.s2p", "1 0.5 60\n[Number of Ports] 1\n", 2,
         "'[Number of Ports]' is a keyword of Touchstone 2.0, and this file does not begin with "
         "[Version] 2.0"},
        // Version 2.0 keywords.
        {"x.ts", "[Version] 3.0\n", 1, "Touchstone version '3.0' is not read"},
        {"x.ts", "[Number of Ports] 2\n", 1,
         "a Touchstone 2.0 file begins with [Version], not with '[Number of Ports]'"},
        {"x.ts", "[Version] 2.0\n[Number of Ports 2\n", 2, "a keyword without its closing ']'"},
        {"x.ts", "[Version] 2.0\n[Number of Ports] 4\n", 2,
         "a 4-port file: only one- and two-port files are read"},
        {"x.ts", "[Version] 2.0\n[Number of Ports] two\n", 2,
         "[Number of Ports] takes one whole number above 0"},
        {"x.ts", v2 + "[Number of Ports] 2\n", 5,
         "a second [Number of Ports] (the first is on line 3)"},
        {"x.ts", v2 + "[Number of Frequencies] 0\n", 5,
         "[Number of Frequencies] takes one whole number above 0"},
        {"x.ts", "[Version] 2.0\n[Reference] 50 50\n", 2, "[Reference] before [Number of Ports]"},
        {"x.ts", v2 + "[Reference] 50 50 50\n", 5,
         "[Reference] gives one impedance for each port, 2 in this file"},
        {"x.ts", v2 + "[Reference] 50\n[Network Data]\n", 6,
         "[Reference] on line 5 gives 1 of the 2 impedances, one for each port"},
        {"x.ts", v2 + "[Reference] 50 -50\n", 5,
         "a reference impedance is a number of ohms above 0, not '-50'"},
        {"x.ts", v2 + "[Two-Port Data Order] 12-21\n", 5, "a second [Two-Port Data Order]"},
        {"x.ts", "[Version] 2.0\n[Two-Port Data Order] 1221\n", 2,
         "[Two-Port Data Order] is 12_21 or 21_12"},
        {"x.ts", v2 + "[Matrix Format] Diagonal\n", 5, "[Matrix Format] is Full, Lower or Upper"},
        {"x.ts", v2 + "[Mixed-Mode Order] D2,1 C2,1\n", 5, "mixed-mode data is not read"},
        {"x.ts", v2 + "[Number of Resonators] 5\n", 5,
         "'[Number of Resonators]' is not a keyword of Touchstone 2.0"},
        {"x.ts", v2 + "# MHz S MA R 50\n", 5, "a second option line (the first is on line 2)"},
        {"x.ts", v2 + point1, 5, "a data line before [Network Data]"},
        {"x.ts", v2 + "[End Information]\n", 5, "[End Information] without [Begin Information]"},
        {"x.ts", v2 + "[End]\n", 5, "'[End]' before [Network Data]"},
        {"x.ts", "[Version] 2.0\n[Number of Frequencies] 1\n[Network Data]\n", 3,
         "[Network Data] before [Number of Ports]"},
        {"x.ts", v2 + "[Network Data]\n", 5, "[Network Data] before [Number of Frequencies]"},
        {"x.ts", "[Version] 2.0\n[Number of Ports] 2\n[Number of Frequencies] 1\n[Network Data]\n",
         4,
         "a two-port file says its [Two-Port Data Order] (12_21 or 21_12) before [Network Data]"},
        {"x.ts", v2_data + point1 + "# MHz\n", 8, "a second option line (the first is on line 2)"},
        {"x.ts",
         "[Version] 2.0\n[Number of Ports] 1\n[Number of Frequencies] 2\n[Network Data]\n"
         "1 0.5 60\n# MHz\n",
         6, "the option line comes before [Network Data]"},
        {"x.ts", v2_data + point1 + point2 + "2" + point2.substr(3), 9,
         "more points than the 2 of [Number of Frequencies]"},
        {"x.ts", v2_data + point1 + "[End]\n", 8,
         "the network data has 1 point, and [Number of Frequencies] says 2"},
        {"x.ts", v2_data + point1 + point2 + "[Reference] 50 50\n", 9,
         "'[Reference]' inside the network data"},
        {"x.ts", v2_data + point1 + point2 + "[Noise Data]\n1 1.2 0.3 45\n", 10,
         "a noise data line has 5 values (frequency, minimum noise figure, magnitude and angle of "
         "the best source reflection, noise resistance), this one has 4"},
        {"x.ts", v2 + "[Number of Frequencies] 1\n[Begin Information]\n", 6,
         "the file ends before [Network Data]"},
        // Files without data.
        {"x.s2p", "", 0, "no network data in the file"},
        {"x.s2p", "! only a comment\n# GHz S MA R 50\n", 0, "no network data in the file"},
    };
    // The trace shows the whole text, because several cases share the name x.s1p or x.ts.
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name + ": " + f.text);
        const auto r = read_text(f.name, f.text);
        // The one such case: under "# HZ", 1e300 Hz is in range, while 1e300 GHz in the next case
        // is not. The later "# GHz" line is passed over rather than failing.
        if (f.says.empty()) {
            EXPECT_TRUE(r.ok) << r.error.line << ": " << r.error.message;
            continue;
        }
        // Stops this case, because an error line and message mean nothing after a successful read.
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error.line, f.line) << r.error.message;
        // Only the start of the message is fixed, so the reader may add detail after it.
        EXPECT_TRUE(r.error.message.starts_with(f.says)) << r.error.message;
    }
}

// --- Files and bounds ---

struct TouchstoneFile : ::testing::Test {
    // A fresh folder for each test, removed afterwards.
    std::filesystem::path dir;
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's writable buffer.
    // templ then holds the created folder's path.
    void SetUp() override {
        std::string templ =
            (std::filesystem::temp_directory_path() / "brantover-touchstone-XXXXXX").string();
        // A failed assertion in SetUp ends the test before its body runs.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The full path of a name inside this test's folder.
    std::string at(const std::string& name) const { return (dir / name).string(); }

    // Reads the file through the command-line route; the frequencies seen.
    bool read(const std::string& name, std::vector<double>& frequencies, std::string& error) {
        // The summary is not checked by these tests; only the frequencies are.
        touchstone_summary summary;
        // The file route reports a fault as one string. As the cases below show, a fault in the
        // file's contents is prefixed with the path and the line number.
        return read_touchstone_file(
            name, [&](const s_parameters& p) { frequencies.push_back(p.frequency); }, summary,
            error);
    }
};

TEST_F(TouchstoneFile, TextAndFileReadingsAgreeOverManyPieces) {
    // About 13 pieces of the file reader, lines of every length up to a
    // comment of the longest line read, and no line end at the end.
    std::string text = "! " + std::string(touchstone_max_line - 2, 'c') + "\r\n# MHz S RI\n";
    // 20000 two-port points at 1000 to 20999 MHz, each with 9 values.
    for (int k = 0; k < 20000; ++k) {
        text += std::to_string(1000 + k) + " 0.5 0.25";
        // From 0 to 96 extra spaces between values, so line lengths vary from one line to the
        // next.
        text += std::string(std::size_t(k % 97), ' ') + " 0.75 -0.125 0.0625 0 0.5 0.5";
        // Every thousandth line ends with a comment of k % 7919 '!' signs. For example, k = 6999
        // gives 6999 of them and k = 7999 gives 80.
        if (k % 1000 == 999) text += " !" + std::string(std::size_t(k % 7919), '!');
        // CR LF on every third line and LF elsewhere.
        text += k % 3 == 0 ? "\r\n" : "\n";
    }
    // The last line, k = 19999, ended in LF. Removing it leaves the file ending without a line
    // end, and its point must still be read.
    text.pop_back();
    write_file(at("long.s2p"), text);

    std::vector<double> from_file, from_text;
    std::string error;
    ASSERT_TRUE(read(at("long.s2p"), from_file, error)) << error;
    touchstone_summary summary;
    read_error bad;
    ASSERT_TRUE(read_touchstone(
        "long.s2p", text, [&](const s_parameters& p) { from_text.push_back(p.frequency); }, summary,
        bad))
        << bad.line << ": " << bad.message;
    ASSERT_EQ(from_file.size(), 20000u);
    // Both routes must deliver the same frequencies, in the same order.
    EXPECT_EQ(from_file, from_text);
    // The last point, k = 19999, at 1000 + 19999 = 20999 MHz.
    EXPECT_DOUBLE_EQ(from_file.back(), 20999e6);
}

// An editor's byte-order mark before a first line of the longest length
// read (a comment, ended by LF or CR LF) reads as the file without the mark;
// one character more is refused with its reason and line.
TEST_F(TouchstoneFile, ByteOrderMarkBeforeTheLongestFirstLine) {
    // The byte-order mark written before the first line.
    const std::string bom = "\xEF\xBB\xBF";
    // Two points at 1000 and 1001 MHz, after the option line.
    const std::string data =
        "# MHz S DB R 50\n1000 -1 0 -20 0 -20 0 -1 0\n1001 -2 5 -19 1 -19 1 -2 5\n";
    // A comment of exactly touchstone_max_line characters.
    const std::string longest = "!" + std::string(touchstone_max_line - 1, 'x');
    std::vector<double> plain;
    std::string error;
    // The file without the mark sets what the marked files must read to.
    write_file(at("plain.s2p"), longest + "\n" + data);
    ASSERT_TRUE(read(at("plain.s2p"), plain, error)) << error;
    ASSERT_EQ(plain, (std::vector<double>{1000e6, 1001e6}));
    for (const char* end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        // The mark must not count toward the first line's length, or this line would be one over
        // the limit.
        write_file(at("bom.s2p"), bom + longest + end + data);
        std::vector<double> with_mark;
        error.clear();
        EXPECT_TRUE(read(at("bom.s2p"), with_mark, error)) << error;
        EXPECT_EQ(with_mark, plain);
    }
    // One character over the limit after the mark.
    write_file(at("bom.s2p"), bom + longest + "x\n" + data);
    std::vector<double> none;
    EXPECT_FALSE(read(at("bom.s2p"), none, error));
    // The expected text names 65536, so this check holds only while touchstone_max_line has that
    // value.
    EXPECT_EQ(error, at("bom.s2p") + ":1: the line is longer than 65536 characters");
}

TEST_F(TouchstoneFile, FaultsNameTheFileAndTheLine) {
    // A folder with a .s2p name passes the name check and must be refused for what it is.
    std::filesystem::create_directory(at("folder.s2p"));
    // Opening a named pipe for reading can wait for a writer. The fault below expects the reader
    // to refuse it without waiting.
    ASSERT_EQ(::mkfifo(at("fifo.s2p").c_str(), 0600), 0);
    // A line one character longer than the longest read, far into the file
    // and across the pieces of the file reader.
    std::string text = "# GHz S MA R 50\n";
    for (int k = 1; k <= 5000; ++k) text += std::to_string(k) + " 0.5 60\n";
    // "! " plus max - 1 characters makes the line one longer than the limit.
    write_file(at("long-line.s1p"), text + "! " + std::string(touchstone_max_line - 1, 'x') + "\n");
    write_file(at("bad.s2p"), "! measured\n# GHz S MA R 50\n1 0.5 60 0.8 -45 0.1 90 0.25 x\n");
    write_file(at("z.s2p"), "# GHz Z MA R 50\n1 0.5 60 0.8 -45 0.1 90 0.25 -120\n");

    struct fault {
        std::string name, says;
    } const faults[] = {
        {at("missing.s2p"), "cannot open '" + at("missing.s2p") + "': No such file or directory"},
        {at("folder.s2p"), "cannot read '" + at("folder.s2p") + "': it is a directory"},
        // Refused at once, not waiting for a writer.
        {at("fifo.s2p"),
         "cannot read '" + at("fifo.s2p") + "': it is a named pipe, not a regular file"},
        {"/dev/zero", "cannot read '/dev/zero': it is a character device, not a regular file"},
        {at("long-line.s1p"),
         at("long-line.s1p") + ":5002: the line is longer than 65536 characters"},
        {at("bad.s2p"), at("bad.s2p") + ":3: 'x' is not a number"},
        {at("z.s2p"), at("z.s2p") + ":1: Z-parameters are not read: only S-parameters are"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        std::vector<double> frequencies;
        std::string error;
        // Each read must fail, whatever it delivered before the fault.
        EXPECT_FALSE(read(f.name, frequencies, error));
        // The whole message is checked exactly: the path, the line where there is one, and the
        // reason.
        EXPECT_EQ(error, f.says);
    }
    // The same long line, read from the text, is found on the same line.
    touchstone_summary summary;
    read_error bad;
    // The text route gets the same text without the final line end, and takes a null callback
    // here.
    EXPECT_FALSE(read_touchstone("long-line.s1p",
                                 text + "! " + std::string(touchstone_max_line - 1, 'x'), nullptr,
                                 summary, bad));
    EXPECT_EQ(bad.line, 5002);
}

}  // namespace
}  // namespace brantover::tools::testing
