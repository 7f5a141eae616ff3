// brantover-design --openems: the model's folder made or refused whole, the
// script holding the printed geometry, and the CI's full-wave run of a
// three-resonator combline in openEMS, read back with the shared reader.
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include "design_tool/design_fixture.hpp"
#include "fullwave/openems_script.hpp"
#include "tools/touchstone_file.hpp"

namespace brantover::design_tool::testing {
namespace {

const std::vector<std::string> three_resonators = {
    "--response", "chebyshev", "--n",      "3",   "--f0",      "1000",
    "--bw",       "50",        "--ripple", "0.1", "--realize", "combline"};

// Has process `pid` ended (gone, or a zombie not yet reaped)?
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t name_end = line.rfind(')');
    return name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] == 'Z';
}

// Waits up to `seconds` for `holds`.
template <class Condition>
bool within(double seconds, Condition holds) {
    for (int k = 0; k < int(seconds * 200); ++k) {
        if (holds()) return true;
        ::usleep(5'000);
    }
    return holds();
}

struct FullwaveModel : design_tool {
    // A stand-in for python3 with openEMS, first on PATH, as --em-correct
    // starts it: the shell text `probe` answers the probe for openEMS, `run`
    // a run of model.py, in which $dir is the run's folder, $n counts the
    // runs made before it, and $marks is a folder where the stand-in leaves
    // what the test waits on. Returns the words that start the tool with it
    // and with TMPDIR in the test's folder (tmp).
    std::vector<std::string> fake_python(const std::string& probe, const std::string& run) {
        for (const char* folder : {"bin", "tmp", "marks"})
            std::filesystem::create_directories(at(folder));
        write_file(at("bin/python3"), "#!/bin/sh\nmarks='" + at("marks") +
                                          "'\nif [ \"$1\" = -c ]; then\n" + probe +
                                          "\nexit 0\nfi\ndir=$(dirname \"$1\")\n"
                                          "n=$(ls \"$marks\" | grep -c '^run')\n" +
                                          run + "\n");
        std::filesystem::permissions(at("bin/python3"), std::filesystem::perms::owner_all);
        return {"/usr/bin/env", "PATH=" + at("bin") + ":/usr/bin:/bin", "TMPDIR=" + at("tmp")};
    }

    // Shell text that writes a run's response as the script would: the TEM
    // model of the filter realized for 985 MHz (a 1.5 % error for the
    // correction to find) over the model's band, under the script's mark.
    std::string respond() {
        const tool_result made = run({"--response",   "chebyshev",
                                      "--n",          "3",
                                      "--f0",         "985",
                                      "--bw",         "50",
                                      "--ripple",     "0.1",
                                      "--realize",    "combline",
                                      "--touchstone", at("response.s2p"),
                                      "--start",      "850",
                                      "--stop",       "1150",
                                      "--step",       "0.375"});
        brantover::testing::require(made.status == 0, made.err);
        return "{ echo '" + std::string(fullwave::response_mark) + "combline realization'; cat '" +
               at("response.s2p") + "'; } > \"$dir/model.s2p\"";
    }

    // The text of marks/`name` once the stand-in has written it (empty
    // after a minute without).
    std::string mark(const std::string& name) {
        const std::string file = at("marks/" + name);
        within(60, [&] { return std::filesystem::exists(file); });
        return read_file(file);
    }
};

using brantover::testing::names_in;

// The rods of the script: centre, diameter as built, as drawn, shorted end
// and loading capacitance.
std::vector<std::vector<double>> script_rods(const std::string& script) {
    std::vector<std::vector<double>> rods;
    const std::regex tuple(
        R"(\n    \(([-0-9.e]+), ([-0-9.e]+), ([-0-9.e]+), ([01]), ([-0-9.e]+)\),)");
    for (auto it = std::sregex_iterator(script.begin(), script.end(), tuple);
         it != std::sregex_iterator(); ++it) {
        std::vector<double> v;
        for (int k = 1; k <= 5; ++k) v.push_back(std::stod((*it)[k].str()));
        rods.push_back(v);
    }
    return rods;
}

// The printed value of a CSV row "quantity,i,,value,unit" (i 0: "quantity,,,").
double csv_value(const std::string& csv, const std::string& quantity, int i) {
    const std::string head = quantity + "," + (i > 0 ? std::to_string(i) : "") + ",";
    for (const std::string& line : lines_of(csv))
        if (line.starts_with(head)) return std::stod(line.substr(line.find(',', head.size()) + 1));
    brantover::testing::require(false, "no row " + head);
    return 0.0;
}

// The geometric mean of the first and last frequencies where |S21|^2 is a
// half or more, GHz; 0 for none.
double passband_centre_ghz(const std::vector<tools::s_parameters>& points) {
    double low = 0.0, high = 0.0;
    for (const tools::s_parameters& p : points)
        if (std::norm(p.s21) >= 0.5) {
            if (low == 0.0) low = p.frequency;
            high = p.frequency;
        }
    return std::sqrt(low * high) / 1e9;
}

#ifdef BRANTOVER_OPENEMS_PYTHON
// A run's figures, MHz and dB: its 3 dB edges (the outermost frequencies
// where |S21|^2 is half its highest, interpolated between points), their
// geometric mean, and the worst return loss over the ripple band placed
// about that centre (where (f / fc - fc / f) / FBW is within -1 .. 1,
// sampled every BW / 1000 between points), so that the shape is judged apart
// from the centre.
struct run_figures {
    double centre = 0.0, bw_3db = 0.0, return_loss = 0.0;
};
run_figures figures_of(const std::vector<tools::s_parameters>& p, double bw_mhz) {
    double peak = 0.0;
    for (const tools::s_parameters& q : p) peak = std::max(peak, std::norm(q.s21));
    std::size_t first = p.size(), last = 0;
    for (std::size_t k = 0; k < p.size(); ++k)
        if (std::norm(p[k].s21) >= peak / 2.0) first = std::min(first, k), last = k;
    brantover::testing::require(first > 0 && last + 1 < p.size(), "no passband inside the band");
    const auto crossing = [&](std::size_t inside, std::size_t outside) {
        const double a = std::norm(p[inside].s21), b = std::norm(p[outside].s21);
        return (p[inside].frequency +
                (p[outside].frequency - p[inside].frequency) * (a - peak / 2.0) / (a - b)) *
               1e-6;
    };
    const double low = crossing(first, first - 1), high = crossing(last, last + 1);
    run_figures r;
    r.centre = std::sqrt(low * high);
    r.bw_3db = high - low;
    const double half = bw_mhz / r.centre / 2.0;
    const double from = r.centre * (std::sqrt(half * half + 1.0) - half);
    const double to = r.centre * (std::sqrt(half * half + 1.0) + half);
    double worst = 0.0;
    for (std::size_t k = 1; k < p.size(); ++k) {
        const double f0 = p[k - 1].frequency * 1e-6, f1 = p[k].frequency * 1e-6;
        for (int j = 0; j < 1000; ++j) {
            const double f = f0 + (f1 - f0) * j / 1000.0;
            if (f < from || f > to) continue;
            const double t = (f - f0) / (f1 - f0);
            worst = std::max(worst, std::abs((1.0 - t) * p[k - 1].s11 + t * p[k].s11));
        }
    }
    r.return_loss = -20.0 * std::log10(worst);
    return r;
}

// Runs the model in `folder` in openEMS; false with its messages.
::testing::AssertionResult runs_in_openems(const std::string& folder, const std::string& log) {
    const std::string command =
        "cd '" + folder + "' && " + BRANTOVER_OPENEMS_PYTHON + " model.py > '" + log + "' 2>&1";
    if (std::system(command.c_str()) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << read_file(log);
}
#endif

// The script is written into a new folder, holds the rods and loading
// capacitances as printed, and may replace itself; written again into the
// same folder it replaces the model and nothing else.
TEST_F(FullwaveModel, ScriptHoldsThePrintedGeometry) {
    const tool_result r =
        run(with(three_resonators, {"--csv", "--openems", at("model"), "--em-mesh", "coarse"}));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(names_in(at("model")), std::vector<std::string>{"model.py"});
    const std::string script = read_file(at("model") + "/model.py");
    EXPECT_NE(script.find("mesh_level = 'coarse'"), std::string::npos);
    const auto rods = script_rods(script);
    ASSERT_EQ(rods.size(), 3u);
    for (int i = 1; i <= 3; ++i) {
        const auto& rod = rods[std::size_t(i - 1)];
        EXPECT_NEAR(rod[0], csv_value(r.out, "rod_x", i), 1e-4);
        EXPECT_NEAR(rod[1], csv_value(r.out, "rod_diameter", i), 1e-4);
        EXPECT_NEAR(rod[4], csv_value(r.out, "loading_capacitance", i), 1e-4);
        EXPECT_EQ(rod[3], 0.0);
    }
    const tool_result again = run(with(three_resonators, {"--openems", at("model")}));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(read_file(at("model") + "/model.py").find("mesh_level = 'normal'"),
              std::string::npos);
}

// Whole or nothing: a folder holding anything but the model, a file where
// the folder would be, a folder that cannot be made, or a failure after the
// folder was made leave everything as it was (an option given without what
// it needs: option_groups_test).
TEST_F(FullwaveModel, RefusalsLeaveNothingBehind) {
    std::filesystem::create_directory(at("busy"));
    write_file(at("busy") + "/notes.txt", "mine\n");
    write_file(at("plain"), "a file\n");
    struct case_ {
        std::vector<std::string> args;
        std::string says;
    } const cases[] = {
        {with(three_resonators, {"--openems", at("busy")}),
         "the folder '" + at("busy") +
             "' holds other files ('notes.txt'); --openems writes into an empty folder or a new "
             "one"},
        {with(three_resonators, {"--openems", at("plain")}),
         "--openems '" + at("plain") + "' is not a folder"},
        {with(three_resonators, {"--openems", at("missing/model")}),
         "cannot make the folder '" + at("missing/model") + "': No such file or directory"},
        {with(three_resonators, {"--openems", at("new"), "--em-mesh", "rough"}),
         "rough not in {coarse,normal,fine}"},
        {with(three_resonators, {"--openems", at("new"), "--touchstone", at("missing/x.s2p")}),
         "cannot write '" + at("missing/x.s2p") + "'"},
        {with(three_resonators,
              {"--openems", at("new"), "--em-correct", "1", "--touchstone", at("missing/x.s2p")}),
         "cannot write '" + at("missing/x.s2p") + "'"},
        {with(three_resonators, {"--openems", at("new"), "--em-correct", "0"}),
         "--em-correct must be from 1 to 10 corrections, not 0"},
        {with(three_resonators, {"--openems", at("new"), "--em-correct", "11"}),
         "--em-correct must be from 1 to 10 corrections, not 11"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.says);
        expect_failure(run(c.args), c.says);
    }
    EXPECT_EQ(names_in(at("busy")), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(read_file(at("plain")), "a file\n");
    EXPECT_FALSE(std::filesystem::exists(at("new")));
    EXPECT_FALSE(std::filesystem::exists(at("missing")));
}

// A folder the user may not write in is refused with the system's reason,
// as an unprivileged user (root may write anywhere), and stays as it was.
TEST_F(FullwaveModel, FolderTheUserMayNotWriteIsRefused) {
    std::filesystem::create_directory(at("locked"));
    ASSERT_EQ(::chmod(at("locked").c_str(), 0755), 0);
    std::vector<std::string> as_user;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        as_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    for (const char* target : {"locked", "locked/new"}) {
        SCOPED_TRACE(target);
        const tool_result r = run_design(dir, with(three_resonators, {"--openems", target}),
                                         output_to::file, as_user);
        if (r.status == 0 && ::geteuid() != 0) GTEST_SKIP() << "this user may write anywhere";
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
        EXPECT_TRUE(names_in(at("locked")).empty());
    }
}

#ifdef BRANTOVER_OPENEMS_PYTHON
// A file name that Python would read as code is shown inert in the script.
TEST_F(FullwaveModel, ReportNamesStayInert) {
    store(answers(filter_of("1", "", "3")), "r.txt");
    const std::string odd = at("x'); import os; os.system('false') #\\.txt");
    std::filesystem::rename(at("r.txt"), odd);
    ASSERT_EQ(run({odd, "--realize", "combline", "--openems", at("m")}).status, 0);
    const std::string check = std::string(BRANTOVER_OPENEMS_PYTHON) +
                              " -c \"import ast,sys; ast.parse(open(sys.argv[1]).read())\" '" +
                              at("m") + "/model.py'";
    EXPECT_EQ(std::system(check.c_str()), 0);
    const std::string script = read_file(at("m") + "/model.py");
    EXPECT_EQ(script.find("\nimport os; os.system"), std::string::npos);
}

// What the script draws, read from the script itself run against stand-ins
// for openEMS's Python modules (CSXCAD and openEMS) that note each lumped
// capacitor, metal box and port and stop at the run: a four-rod
// interdigital filter, whose rods 1 and 4 carry trims and are tapped, rod 4
// shorted to the far wall z = L. Each trim spans its rod's gap from the open
// end to the wall it faces (z = l .. L for rod 1, 0 .. L - l for rod 4),
// its parts adding up to the printed capacitance; each tap wire runs at h
// from its rod's shorted wall, from the port in the side wall to the rod,
// as the square of the round wire's capacitance per unit length (side
// d / 1.18034: a square's equivalent radius is 0.590170 of its side).
TEST_F(FullwaveModel, ScriptDrawsTheInterdigitalEndsWhereTheyAre) {
    const std::vector<std::string> four = {"--response", "chebyshev", "--n",       "4",
                                           "--f0",       "1000",      "--bw",      "50",
                                           "--ripple",   "0.1",       "--realize", "interdigital"};
    const tool_result r = run(with(four, {"--csv", "--openems", at("m"), "--em-mesh", "coarse"}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::filesystem::create_directory(at("stand-in"));
    write_file(at("stand-in/CSXCAD.py"), R"py(import os
drawn = open(os.environ['DRAWN'], 'w')
class Grid:
    def SetDeltaUnit(self, unit): pass
    def SetLines(self, axis, lines): pass
class Property:
    def __init__(self, name): self.name = name
    def AddCylinder(self, start, stop, radius, priority=0): pass
    def AddBox(self, start, stop, priority=0):
        drawn.write(' '.join([self.name] + ['%.17g' % v for v in start + stop]) + '\n')
class ContinuousStructure:
    def GetGrid(self): return Grid()
    def AddMetal(self, name): return Property('metal')
    def AddLumpedElement(self, name, ny, caps, C):
        drawn.write('%s %.17g\n' % (name, C))
        return Property(name)
)py");
    write_file(at("stand-in/openEMS.py"), R"py(import CSXCAD, sys
class openEMS:
    def __init__(self, **options): pass
    def SetCSX(self, csx): pass
    def SetBoundaryCond(self, walls): pass
    def SetGaussExcite(self, f0, fc): pass
    def AddLumpedPort(self, number, ohm, start, stop, axis, excite=0):
        CSXCAD.drawn.write(' '.join(['port'] + ['%.17g' % v for v in start + stop]) + '\n')
    def Run(self, work, verbose, numThreads):
        CSXCAD.drawn.close()
        sys.exit(0)
)py");
    const std::string command = "cd '" + at("m") + "' && PYTHONPATH='" + at("stand-in") +
                                "' DRAWN='" + at("drawn.txt") + "' " + BRANTOVER_OPENEMS_PYTHON +
                                " model.py > ../run.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_file(at("run.log"));

    const double L = csv_value(r.out, "housing_length", 0), l = csv_value(r.out, "rod_length", 0);
    const double d = csv_value(r.out, "tap_wire_diameter", 0);
    const double side =
        d / (2.0 * std::pow(std::tgamma(0.25), 2) / (4.0 * std::pow(std::numbers::pi, 1.5)));
    std::map<int, double> loading;  // pF per rod
    std::vector<std::vector<double>> wires, ports;
    std::istringstream drawn(read_file(at("drawn.txt")));
    std::string name;
    while (drawn >> name) {
        if (name.starts_with("C") && name.find('_') != std::string::npos) {
            double c = 0.0;
            drawn >> c;
            std::string box;
            std::vector<double> b(6);
            ASSERT_TRUE(drawn >> box >> b[0] >> b[1] >> b[2] >> b[3] >> b[4] >> b[5]);
            ASSERT_EQ(box, name);
            const int rod = std::stoi(name.substr(1));
            loading[rod] += c * 1e12;
            SCOPED_TRACE(name);
            EXPECT_EQ(b[0], b[3]);
            EXPECT_EQ(b[1], b[4]);
            EXPECT_NEAR(b[2], rod % 2 == 1 ? l : 0.0, 1e-9);
            EXPECT_NEAR(b[5], rod % 2 == 1 ? L : L - l, 1e-9);
            continue;
        }
        std::vector<double> b(6);
        for (double& x : b) drawn >> x;
        // The rods are cylinders (not noted): the metal boxes are the wires.
        (name == "port" ? ports : wires).push_back(b);
    }
    ASSERT_EQ(loading.size(), 2u);
    for (const int rod : {1, 4})
        EXPECT_NEAR(loading[rod], csv_value(r.out, "loading_capacitance", rod), 1e-9) << rod;
    ASSERT_EQ(wires.size(), 2u);
    ASSERT_EQ(ports.size(), 2u);
    const std::array<int, 2> tapped{1, 4};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE("tap on rod " + std::to_string(tapped[k]));
        const std::vector<double>& w = wires[k];
        const double h = csv_value(r.out, "tap_height", tapped[k]);
        EXPECT_NEAR((w[2] + w[5]) / 2.0, k == 0 ? h : L - h, 1e-9);
        EXPECT_NEAR(w[5] - w[2], side, 1e-4);
        EXPECT_NEAR(w[4] - w[1], side, 1e-4);
        EXPECT_NEAR(w[3], csv_value(r.out, "rod_x", tapped[k]), 1e-9);
        EXPECT_NEAR(ports[k][0], k == 0 ? 0.0 : csv_value(r.out, "housing_width", 0), 1e-9);
        EXPECT_NEAR(ports[k][3], w[0], 1e-9);
        EXPECT_NEAR(ports[k][2], (w[2] + w[5]) / 2.0, 1e-9);
    }
}

// openEMS keeps Python's lock while it runs and writes its messages from
// C++: the script must take them however long they run. An engine that
// writes 2 MB the same way (ctypes.PyDLL keeps the lock) must not stall the
// script, and every byte must be kept for the end-of-run check.
TEST_F(FullwaveModel, EngineMessagesBeyondAPipeDoNotStallTheRun) {
    ASSERT_EQ(run(with(three_resonators, {"--openems", at("m"), "--em-mesh", "coarse"})).status, 0);
    write_file(at("engine.py"), R"py(import ctypes, importlib.util, sys, tempfile
script = importlib.util.spec_from_file_location('model', sys.argv[1])
model = importlib.util.module_from_spec(script)
script.loader.exec_module(model)
write = ctypes.PyDLL(None).write
class Engine:
    def Run(self, work, verbose, numThreads):
        line = b'x' * 99 + b'\n'
        for _ in range(20000):
            write(1, line, len(line))
        done = b'Time for 7 iterations with 3.00 cells : 1 sec\n'
        write(2, done, len(done))
messages = model.run_engine(Engine(), tempfile.mkdtemp(dir=sys.argv[2]), 0)
sys.exit(0 if len(messages) == 2000046 and messages.endswith(' 1 sec\n') else 1)
)py");
    const std::string command = "timeout 60 " + std::string(BRANTOVER_OPENEMS_PYTHON) + " '" +
                                at("engine.py") + "' '" + at("m") + "/model.py' '" + at("") +
                                "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "stalled (status 124) or lost messages";
}
#endif

// The CI's full-wave checks, at the coarse mesh: the model runs in openEMS
// until its energy has decayed, its Touchstone file reads back through the
// shared reader, lossless and reciprocal (|S11|^2 + |S21|^2 within
// 0.95 .. 1.05), and its centre, 3 dB bandwidth and return loss stand where
// the coarse mesh puts them. The coarse mesh's own error, measured once
// against the TEM model of the same dimensions (which the realization tunes
// to the ideal circuit) and, for the interdigital filter, against the normal
// mesh:
//  - the three-resonator combline (Chebyshev 0.1 dB, 1000 / 50 MHz): centre
//    967.9 MHz (-3.2 %), 3 dB bandwidth 66.7 MHz (4.3 % below the TEM
//    model's 69.7), return loss about its centre 2.6 dB (TEM 15.8: its
//    resonators come out of tune unevenly);
//  - the four-resonator interdigital (rod 4 shorted to the far wall, tapped
//    and trimmed there): centre 964.8 MHz (-3.5 %; normal mesh 975.5),
//    3 dB bandwidth 61.4 MHz (1.4 % above the TEM model's 60.5; normal mesh
//    60.5), return loss about its centre 8.2 dB (TEM 16.3; normal 4.0).
// The bounds: the centre within 1 % of Fo of the coarse mesh's, the 3 dB
// bandwidth within 3 % of it, the return loss at most 1 dB (combline) and
// 2 dB (interdigital) below it. The far rod's tap drawn at h from the near
// wall, or its trim spanning to the wrong wall, take the interdigital
// filter's bandwidth to 49.8 MHz and its return loss below 0.3 dB. The tap
// wire's drawn width (39 % too wide moves the centres up by 0.4 to 0.7 %)
// is below what these bounds can hold and is held by the mesh's and the
// script's own tests.
#ifdef BRANTOVER_OPENEMS_PYTHON
struct coarse_run {
    std::vector<std::string> filter;
    double centre_mhz, bw_3db_mhz, return_loss_db, return_loss_margin_db;
};

void expect_coarse_run(FullwaveModel& t, const coarse_run& c) {
    const tool_result made =
        t.run(with(c.filter, {"--openems", t.at("fw"), "--em-mesh", "coarse"}));
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_TRUE(runs_in_openems(t.at("fw"), t.at("run.log")));
    const std::string text = read_file(t.at("fw") + "/model.s2p");
    EXPECT_NE(text.find("the energy decayed to -50 dB after"), std::string::npos) << text;
    EXPECT_NE(text.find("! run time "), std::string::npos);
    EXPECT_NE(text.find("! mesh coarse: "), std::string::npos);

    const std::vector<tools::s_parameters> points = touchstone_points(t.at("fw") + "/model.s2p");
    ASSERT_GT(points.size(), 100u);
    for (const tools::s_parameters& p : points) {
        const double power = std::norm(p.s11) + std::norm(p.s21);
        EXPECT_GE(power, 0.95) << p.frequency;
        EXPECT_LE(power, 1.05) << p.frequency;
    }
    const run_figures f = figures_of(points, 50.0);
    EXPECT_NEAR(f.centre, c.centre_mhz, 10.0);
    EXPECT_NEAR(f.bw_3db / c.bw_3db_mhz, 1.0, 0.03);
    EXPECT_GT(f.return_loss, c.return_loss_db - c.return_loss_margin_db);
}
#endif

TEST_F(FullwaveModel, ThreeResonatorComblineInOpenems) {
#ifndef BRANTOVER_OPENEMS_PYTHON
    GTEST_SKIP() << "openEMS is not installed (Debian python3-openems): the full-wave model is "
                    "not run";
#else
    expect_coarse_run(*this, {three_resonators, 967.9, 66.7, 2.6, 1.0});

    // The script's model and response are the tool's own: --em-correct may
    // replace them (its runs here a stand-in's).
    const tool_result again = run_design(
        dir,
        with(three_resonators, {"--openems", at("fw"), "--em-mesh", "coarse", "--em-correct", "1"}),
        output_to::file, fake_python("", respond()));
    EXPECT_EQ(again.status, 0) << again.err;
#endif
}

TEST_F(FullwaveModel, FourRodInterdigitalInOpenems) {
#ifndef BRANTOVER_OPENEMS_PYTHON
    GTEST_SKIP() << "openEMS is not installed (Debian python3-openems): the full-wave model is "
                    "not run";
#else
    expect_coarse_run(*this, {{"--response", "chebyshev", "--n", "4", "--f0", "1000", "--bw", "50",
                               "--ripple", "0.1", "--realize", "interdigital"},
                              964.8,
                              61.4,
                              8.2,
                              2.0});
#endif
}

// --em-correct on openEMS itself: the uncorrected dimensions run, the
// corrections fitted to their response, the corrected dimensions run in
// turn and printed, with the last run's response beside the script; the
// runs leave nothing in the folder for temporary files.
TEST_F(FullwaveModel, ComblineCorrectedOnOpenemsRuns) {
#ifndef BRANTOVER_OPENEMS_PYTHON
    GTEST_SKIP() << "openEMS is not installed (Debian python3-openems): the full-wave model is "
                    "not run";
#else
    std::filesystem::create_directory(at("tmp"));
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before ? before : "";
    ::setenv("TMPDIR", at("tmp").c_str(), 1);
    const tool_result r = run(with(three_resonators, {"--csv", "--openems", at("fw"), "--em-mesh",
                                                      "coarse", "--em-correct", "1"}));
    if (before)
        ::setenv("TMPDIR", kept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "brantover-design: full-wave run 1 of at most 2 (coarse mesh)\n"
              "brantover-design: full-wave run 2 of at most 2 (coarse mesh)\n");
    EXPECT_EQ(names_in(at("fw")), (std::vector<std::string>{"model.py", "model.s2p"}));
    EXPECT_TRUE(names_in(at("tmp")).empty());

    // The script holds the printed, corrected dimensions.
    const auto rods = script_rods(read_file(at("fw") + "/model.py"));
    ASSERT_EQ(rods.size(), 3u);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(rods[std::size_t(i - 1)][0], csv_value(r.out, "rod_x", i), 1e-4);
        EXPECT_NEAR(rods[std::size_t(i - 1)][4], csv_value(r.out, "loading_capacitance", i), 1e-4);
    }
    // The corrected TEM model came closer to the second run than the
    // uncorrected one to the first.
    EXPECT_LT(csv_value(r.out, "em_run_rms_before", 2),
              csv_value(r.out, "em_run_rms_before", 1) - 6.0);
    EXPECT_NE(r.out.find("em_open_end_capacitance,3,"), std::string::npos);
    EXPECT_NE(r.out.find("em_junction_inductance,3,"), std::string::npos);

    // The last run's response: its centre near Fo.
    // Uncorrected, this coarse mesh puts it low (docs/measured-figures.md).
    EXPECT_NEAR(passband_centre_ghz(touchstone_points(at("fw") + "/model.s2p")), 1.0, 0.01);
#endif
}

// A signal while openEMS runs ends the run and then the tool, which
// removes what the runs left and writes nothing: the model's folder it made
// is gone again, and so is every temporary file of the runs.
TEST_F(FullwaveModel, SignalDuringAFullWaveRunLeavesNothing) {
#ifndef BRANTOVER_OPENEMS_PYTHON
    GTEST_SKIP() << "openEMS is not installed (Debian python3-openems): the full-wave model is "
                    "not run";
#else
    std::filesystem::create_directory(at("tmp"));
    const pid_t tool =
        start_design(dir, with(three_resonators, {"--openems", at("fw"), "--em-correct", "1"}),
                     output_to::file, {"/usr/bin/env", "TMPDIR=" + at("tmp")});
    // Stopped once the engine has started: its own folder is in the runs'.
    bool engine = false;
    for (int wait = 0; wait < 600 && !engine; ++wait) {
        ::usleep(100'000);
        for (const auto& run : std::filesystem::directory_iterator(at("tmp")))
            for (const auto& entry : std::filesystem::directory_iterator(run.path()))
                engine =
                    engine || entry.path().filename().string().starts_with("brantover-openems");
    }
    ASSERT_TRUE(engine) << "openEMS did not start";
    ::kill(tool, SIGTERM);
    const tool_result r = finish_design(tool, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--em-correct was stopped by SIGTERM"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(at("fw")));
    EXPECT_TRUE(names_in(at("tmp")).empty());
#endif
}

// A signal while the tool looks for openEMS stops it there: no other
// python3 is tried, no run made, nothing written, the folder it made gone.
TEST_F(FullwaveModel, SignalWhileLookingForOpenemsStopsTheTool) {
    const auto prefix = fake_python("echo $$ > \"$marks/probe\"; exec sleep 60", "exit 3");
    const std::pair<int, std::string> signals[] = {
        {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& [signal, name] : signals) {
        SCOPED_TRACE(name);
        std::filesystem::remove(at("marks/probe"));
        const pid_t tool =
            start_design(dir, with(three_resonators, {"--openems", at("fw"), "--em-correct", "1"}),
                         output_to::file, prefix);
        const std::string probe = mark("probe");
        ASSERT_FALSE(probe.empty()) << "the probe did not start";
        ::kill(tool, signal);
        const tool_result r = finish_design(tool, dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "brantover-design: --em-correct was stopped by " + name + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(at("fw")));
        EXPECT_TRUE(names_in(at("tmp")).empty());
        EXPECT_TRUE(within(5, [&] { return ended(std::stoi(probe)); }));
    }
}

// A signal while the tool fits a run's response (between runs, no program
// running) stops it as one during a run does: the runs' folder and the
// model's folder it made are removed, and nothing is written.
TEST_F(FullwaveModel, SignalBetweenRunsLeavesNothing) {
    const auto prefix =
        fake_python("", respond() + "\necho $$ > \"$marks/run$n\"\n[ $n = 0 ] || exec sleep 60");
    const pid_t tool =
        start_design(dir,
                     with(three_resonators, {"--openems", at("fw"), "--em-mesh", "coarse",
                                             "--em-correct", "1", "--touchstone", at("t.s2p")}),
                     output_to::file, prefix);
    const std::string first = mark("run0");
    ASSERT_FALSE(first.empty()) << "the first run did not start";
    // Its process gone, the first run is over: the tool reads and fits it.
    ASSERT_TRUE(within(10, [&] { return ended(std::stoi(first)); }));
    ::kill(tool, SIGTERM);
    const tool_result r = finish_design(tool, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.ends_with("brantover-design: --em-correct was stopped by SIGTERM\n"))
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(at("fw")));
    EXPECT_FALSE(std::filesystem::exists(at("t.s2p")));
    EXPECT_TRUE(names_in(at("tmp")).empty());
}

// A tool killed outright (SIGKILL, which it cannot catch) takes its run
// with it: the script's process and what that started (here a sleep, in
// the real script openEMS's message copier) are ended.
TEST_F(FullwaveModel, KilledToolTakesItsRunWithIt) {
    const auto prefix = fake_python("", "sleep 300 &\necho \"$$ $!\" > \"$marks/run$n\"\nwait");
    const pid_t tool =
        start_design(dir, with(three_resonators, {"--openems", at("fw"), "--em-correct", "1"}),
                     output_to::file, prefix);
    std::istringstream pids(mark("run0"));
    pid_t script = 0, grandchild = 0;
    ASSERT_TRUE(pids >> script >> grandchild) << "the run did not start";
    ::kill(tool, SIGKILL);
    EXPECT_EQ(finish_design(tool, dir).status, -SIGKILL);
    EXPECT_TRUE(within(10, [&] { return ended(script); })) << "the script runs on";
    EXPECT_TRUE(within(10, [&] { return ended(grandchild); })) << "its own child runs on";
}

// The model's folder is written only with the tool's own files: never
// through a symbolic link, never over a file of the user's; its own model
// and run response (an earlier --em-correct) are replaced.
TEST_F(FullwaveModel, ModelFolderHoldsOnlyTheToolsOwnFiles) {
    const auto prefix = fake_python("", respond());
    write_file(at("secret.txt"), "secret\n");
    for (const char* folder : {"link", "link-s2p", "mine", "mine-s2p"})
        std::filesystem::create_directory(at(folder));
    std::filesystem::create_symlink("../secret.txt", at("link/model.py"));
    std::filesystem::create_symlink("../secret.txt", at("link-s2p/model.s2p"));
    write_file(at("mine/model.py"), "#!/usr/bin/env python3\nprint('my own model')\n");
    write_file(at("mine-s2p/model.s2p"), "! measured\n# MHZ S DB R 50\n1000 0 0 0 0 0 0 0 0\n");
    const std::vector<std::string> correct = {"--em-mesh", "coarse", "--em-correct", "1"};
    struct case_ {
        std::string folder;
        bool em_correct;
        std::string says;
    } const cases[] = {
        {"link", false,
         "'" + at("link/model.py") +
             "' is a symbolic link; --openems writes no file through a link"},
        {"link-s2p", true,
         "'" + at("link-s2p/model.s2p") +
             "' is a symbolic link; --openems writes no file through a link"},
        {"mine", false,
         "'" + at("mine/model.py") +
             "' is not a file brantover-design wrote; --openems replaces only its own"},
        {"mine-s2p", true,
         "'" + at("mine-s2p/model.s2p") +
             "' is not a file brantover-design wrote; --openems replaces only its own"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.folder);
        const auto args = with(three_resonators, {"--openems", at(c.folder)});
        const tool_result r =
            run_design(dir, c.em_correct ? with(args, correct) : args, output_to::file, prefix);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "brantover-design: " + c.says + "\n");
    }
    EXPECT_EQ(read_file(at("secret.txt")), "secret\n");
    EXPECT_TRUE(std::filesystem::is_symlink(at("link/model.py")));
    EXPECT_EQ(read_file(at("mine/model.py")), "#!/usr/bin/env python3\nprint('my own model')\n");

    // The same --em-correct twice into one folder: the second replaces the
    // first's files; without --em-correct the response is left alone.
    const auto again = with(three_resonators, with({"--openems", at("fw")}, correct));
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        const tool_result r = run_design(dir, again, output_to::file, prefix);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(names_in(at("fw")), (std::vector<std::string>{"model.py", "model.s2p"}));
    }
    EXPECT_TRUE(read_file(at("fw/model.s2p")).starts_with(fullwave::response_mark));
    const tool_result plain =
        run_design(dir, with(three_resonators, {"--openems", at("fw")}), output_to::file, prefix);
    EXPECT_EQ(plain.status, 2);
    EXPECT_NE(plain.err.find("holds other files ('model.s2p')"), std::string::npos) << plain.err;
}

}  // namespace
}  // namespace brantover::design_tool::testing
