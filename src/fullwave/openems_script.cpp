// The script: a head of comments, the model's numbers, then the code that
// builds, runs and measures it.
#include "fullwave/openems_script.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "crosssection/cross_section.hpp"
#include "realize/physics.hpp"
#include "tools/inert_text.hpp"

namespace brantover::fullwave {

namespace {

// A number as Python reads it back exactly: the shortest form that does.
std::string num(double v) {
    // Forty characters hold the shortest form of any double with room to spare. With no format
    // given, std::to_chars picks fixed or scientific notation, whichever is shorter. So 100 gives
    // "100", which becomes "100.0" below, and 1e8 gives "1e+08", which Python already reads as a
    // float.
    char buffer[40];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    std::string s(buffer, end);
    // The 'n' in the set leaves "inf" and "nan" as they are, and 'e' leaves exponent forms such as
    // "1e-05" alone.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";  // a float, not an int
    return s;
}

// A Python string literal showing `text`: inert (one_line_text), then its
// backslashes and quotes escaped, so that nothing in a file name can end the
// literal and become code.
std::string python_literal(std::string_view text) {
    // The escape pass runs on one_line_text's output, so every backslash or quote left in it is
    // escaped: the text a'b\c is written as 'a\'b\\c'.
    std::string s = "'";
    for (const char c : tools::one_line_text(text)) {
        if (c == '\\' || c == '\'') s += '\\';
        s += c;
    }
    return s + "'";
}

// Builds a Python list of num() values, starting a new indented line before every eighth element.
// Ten values put elements 0 to 7 on the first line and 8 and 9 on the next; an empty vector gives
// "[]".
std::string list(const std::vector<double>& v) {
    std::string s = "[";
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (k > 0) s += k % 8 == 0 ? ",\n    " : ", ";
        s += num(v[k]);
    }
    return s + "]";
}

// The code after the numbers: the same for every model.
constexpr const char* code = R"py(

def fail(message, status=2):
    sys.stderr.write('model.py: ' + message + '\n')
    sys.exit(status)


def in_rod(dx, dy, size, slack):
    """Whether a point (dx, dy) from a rod's axis is of its metal, the rod
    taken `slack` larger all round so that a node on its face, rounded, is
    on it (brantover-design asks the same of every grid it stairs)."""
    r = size / 2 + slack
    if rod_shape == 'round':
        return dx * dx + dy * dy <= r * r
    return abs(dx) <= r and abs(dy) <= bar_thickness / 2 + slack


def face_nodes(x, size):
    """The mesh nodes on a rod's end face: its loading capacitance spans
    the gap from each of them to the wall, so that the capacitance is
    spread over the face as a capacitor filling the gap would be. A bar's
    face runs to its edges, which mesh lines follow; a round rod's rim is
    left out, its nodes a staircase around the circle rather than on it."""
    slack = on_face * b if rod_shape == 'bar' else -on_face * b
    return [(xi, yj) for xi in mesh_x for yj in mesh_y
            if in_rod(xi - x, yj - b / 2, size, slack)]


def run_engine(fdtd, work, threads):
    """Runs openEMS with its messages shown as they come and kept: they
    tell whether the energy decayed or the step limit stopped the run.
    Another process (tee) copies them, not a thread of this one: openEMS
    keeps Python's lock while it runs, so a thread reading its messages
    would wait for the lock while openEMS waits for room in the pipe."""
    kept = os.path.join(work, 'engine.log')
    sys.stdout.flush()
    sys.stderr.flush()
    # -p: on when the console's pipe is gone, into the file all the same.
    tee = subprocess.Popen(['tee', '-p', kept], stdin=subprocess.PIPE)
    saved = (os.dup(1), os.dup(2))
    os.dup2(tee.stdin.fileno(), 1)
    os.dup2(tee.stdin.fileno(), 2)
    try:
        fdtd.Run(work, verbose=1, numThreads=threads)
    finally:
        os.dup2(saved[0], 1)
        os.dup2(saved[1], 2)
        os.close(saved[0])
        os.close(saved[1])
        tee.stdin.close()
        tee.wait()
    with open(kept, 'rb') as log:
        return log.read().decode('utf-8', 'replace')


def db_deg(s):
    magnitude = abs(s)
    db = 20 * math.log10(magnitude) if magnitude > 1e-30 else -600.0
    return max(db, -600.0), (math.degrees(cmath.phase(s)) if magnitude > 0 else 0.0) + 0.0


def main():
    threads = 0
    arguments = sys.argv[1:]
    if arguments[:1] == ['--threads'] and len(arguments) == 2 and arguments[1].isdigit():
        threads = int(arguments[1])
    elif arguments:
        fail('usage: python3 model.py [--threads N]')
    try:
        import numpy as np
    except ImportError:
        fail('numpy is missing (Debian: apt install python3-numpy)')
    # openEMS 0.0.35's ports module still calls np.float and np.int, which
    # numpy 1.24 removed.
    for name, kind in (('float', float), ('int', int)):
        if name not in np.__dict__:
            setattr(np, name, kind)
    try:
        from CSXCAD import ContinuousStructure
        from openEMS import openEMS
    except ImportError as e:
        fail('openEMS is missing (Debian: apt install python3-openems): %s' % e)

    here = os.path.dirname(os.path.abspath(__file__))
    csx = ContinuousStructure()
    grid = csx.GetGrid()
    grid.SetDeltaUnit(1e-3)
    grid.SetLines('x', mesh_x)
    grid.SetLines('y', mesh_y)
    grid.SetLines('z', mesh_z)

    fdtd = openEMS(NrTS=max_steps, EndCriteria=end_criteria)
    fdtd.SetCSX(csx)
    fdtd.SetBoundaryCond(['PEC'] * 6)  # the housing's walls
    fdtd.SetGaussExcite(f0, 3 * bw)

    metal = csx.AddMetal('rods_and_wires')
    for i, (x, built, size, short, loading) in enumerate(rods):
        z0, z1 = (0.0, rod_length) if short == 0 else (L - rod_length, L)
        if rod_shape == 'round':
            # A hair wider than drawn: the mesh nodes on its rim are inside.
            metal.AddCylinder([x, b / 2, z0], [x, b / 2, z1], size / 2 * (1 + drawn_margin),
                              priority=10)
        else:
            metal.AddBox([x - size / 2, b / 2 - bar_thickness / 2, z0],
                         [x + size / 2, b / 2 + bar_thickness / 2, z1], priority=10)
        if loading > 0:
            open_end, wall = (z1, L) if short == 0 else (z0, 0.0)
            nodes = face_nodes(x, size)
            if not nodes:
                fail('rod %d has no mesh node on its end face' % (i + 1))
            for k, (xi, yj) in enumerate(nodes):
                c = csx.AddLumpedElement('C%d_%d' % (i + 1, k), ny='z', caps=False,
                                         C=loading * 1e-12 / len(nodes))
                c.AddBox([xi, yj, min(open_end, wall)], [xi, yj, max(open_end, wall)])

    ports = []
    for number, (rod, height, z) in enumerate(taps, start=1):
        x = rods[rod - 1][0]
        wall, end = (0.0, port_length) if number == 1 else (W, W - port_length)
        metal.AddBox([end, b / 2 - wire_side / 2, z - wire_side / 2],
                     [x, b / 2 + wire_side / 2, z + wire_side / 2], priority=10)
        ports.append(fdtd.AddLumpedPort(number, port_ohm, [wall, b / 2, z], [end, b / 2, z], 'x',
                                        excite=1 if number == 1 else 0))

    # openEMS 0.0.35's Run() fails on a relative path: the run's own files go
    # to an absolute temporary folder, removed afterwards.
    work = tempfile.mkdtemp(prefix='brantover-openems-')
    try:
        started = time.time()
        messages = run_engine(fdtd, work, threads)
        seconds = time.time() - started
        done = re.search(r'Time for (\d+) iterations with ([\d.]+) cells', messages)
        if done is None:
            fail('openEMS did not finish (its messages are above)')
        steps = int(done.group(1))
        decayed = 'Max. number of timesteps was reached' not in messages and steps < max_steps
        frequencies = np.linspace(f_low, f_high, points)
        for port in ports:
            port.CalcPort(work, frequencies)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    incident = ports[0].uf_inc
    s11 = ports[0].uf_ref / incident
    s21 = ports[1].uf_ref / incident
    if not (np.all(np.isfinite(s11)) and np.all(np.isfinite(s21))):
        fail('the run gave no S-parameters (nothing reached the ports)')
    cells = (len(mesh_x) - 1) * (len(mesh_y) - 1) * (len(mesh_z) - 1)
    ending = ('the energy decayed to %.0f dB after %d time steps'
              % (10 * math.log10(end_criteria), steps) if decayed else
              'stopped at the limit of %d time steps before the energy decayed to %.0f dB: '
              'the response is not to be trusted' % (steps, 10 * math.log10(end_criteria)))
    lines = [
        touchstone_mark + title,
        '! ' + filter_line,
    ]
    if source_line:
        lines.append('! ' + source_line)
    lines += [
        '! mesh %s: %d x %d x %d lines, %d cells; %s' % (
            mesh_level, len(mesh_x), len(mesh_y), len(mesh_z), cells, ending),
        '! run time %.0f s' % seconds,
        '! S22 from S11 and S21 (the model is lossless and reciprocal: one excitation)',
        '! S11 S21 S12 S22: dB and angle in degrees; -600 dB stands for -600 dB or less',
        '# MHZ S DB R 50',
    ]
    for f, a, t in zip(frequencies, s11, s21):
        # Lossless and reciprocal: S22 = -conj(S11) S21 / conj(S21).
        d = -a.conjugate() * t / t.conjugate() if abs(t) > 0 else -a.conjugate()
        values = [repr(float(f / 1e6))]
        for s in (a, t, t, d):
            db, deg = db_deg(complex(s))
            values += ['%.9g' % db, '%.9g' % deg]
        lines.append(' '.join(values))
    target = os.path.join(here, touchstone)
    partial = target + '.partial'
    with open(partial, 'w') as out:
        out.write('\n'.join(lines) + '\n')
        out.flush()
        os.fsync(out.fileno())
    os.replace(partial, target)
    print('model.py: %s written: %s; %d cells, %.0f s' % (touchstone, ending, cells, seconds))
    if not decayed:
        sys.exit(1)


if __name__ == '__main__':
    main()
)py";

}  // namespace

// Three bandwidths either side of Fo, with the lower edge held at Fo / 20 or above so it stays
// positive when 3 BW exceeds Fo. Fo 100, BW 10 gives 70 to 130; Fo 100, BW 40 gives max(-20, 5) =
// 5 to 220.
model_band model_band_of(const design::filter_spec& f) {
    return {std::max(f.f0 - 3.0 * f.bw, f.f0 / 20.0), f.f0 + 3.0 * f.bw};
}

// Takes each axis's smallest spacing, turned from millimetres to metres. An axis with fewer than
// two lines keeps HUGE_VAL and so adds nothing to the Courant sum below.
long step_limit(const fdtd_mesh& m, const design::filter_spec& f) {
    const auto smallest = [](const std::vector<double>& v) {
        double s = HUGE_VAL;
        for (std::size_t k = 1; k < v.size(); ++k) s = std::min(s, v[k] - v[k - 1]);
        return s * 1e-3;
    };
    // The Courant limit of the smallest cell in every direction: openEMS's
    // own step is no shorter.
    const double dx = smallest(m.x), dy = smallest(m.y), dz = smallest(m.z);
    // dt = 1 / (c sqrt(1/dx² + 1/dy² + 1/dz²)). With 1 mm the smallest spacing on all three axes
    // and light_speed as c in m/s, dt = 1e-3 / (c √3) ≈ 1.93 ps.
    const double step =
        1.0 / (light_speed * std::sqrt(1.0 / (dx * dx) + 1.0 / (dy * dy) + 1.0 / (dz * dz)));
    // BW is in MHz, so 1e6 turns it to Hz. The simulated time 60 / BW is divided by the step and
    // rounded up, so it is never cut short. BW 10 MHz at a 1.93 ps step gives 6 µs / 1.93 ps ≈ 3.1
    // million steps.
    return long(std::ceil(60.0 / (f.bw * 1e6) / step));
}

// Builds the script in three parts that must stay in this order: the comments and imports, the
// model's numbers as Python assignments, then the fixed code. That code's functions read those
// names as module globals and use the modules imported here. main() runs only at the script's end,
// once all of them are defined.
std::string openems_script(const realize::realization& r, const design::filter_spec& f,
                           const fdtd_mesh& m, const std::string& about,
                           const std::string& source) {
    // A copy of the mesh's rules, quoted in the header text below.
    const mesh_rules rules = m.rules;
    const model_band band = model_band_of(f);
    // Any rod shape other than round is written as a bar: rod_shape, bar_thickness, the rods'
    // column heading and the round-rod note all key on this flag.
    const bool round = r.options.rods == crosssection::rod_shape::round;
    // The title appears twice: after script_mark on the script's second line, and after
    // touchstone_mark at the head of model.s2p, so both files name the realization's kind.
    const std::string title = std::string(realize::kind_name(r.options.kind)) + " realization";

    std::ostringstream s;
    // The #! line comes first and the script_mark line second. The tool recognises its own scripts
    // by that second line, so nothing may be written before it.
    s << "#!/usr/bin/env python3\n"
      << script_mark << title << " for openEMS\n"
      << "# " << tools::one_line_text(about) << "\n";
    // An empty source writes no line here. The script's source_line is then '' too, and its `if
    // source_line:` leaves it out of the Touchstone head.
    if (!source.empty()) s << "# " << tools::one_line_text(source) << "\n";
    // The text quotes the same numbers the values below hold. Its -50 dB is 10 log10 of end_energy
    // (1e-5), and the port length, cell counts, growth and top frequency come from the same mesh,
    // rules and band.
    s << "#\n"
         "# Run: python3 model.py [--threads N]   (Debian: apt install python3-openems)\n"
         "# It writes model.s2p beside itself (Touchstone 1.1, 50 ohm), whole or not at all.\n"
         "#\n"
         "# The model: the housing's inner walls are the simulated box's boundaries,\n"
         "# perfect conductors; the rods and tap wires are perfect conductors; each\n"
         "# loading capacitance is spread as lumped capacitors over the mesh nodes of\n"
         "# its rod's end face, across the gap to the wall; each tap wire runs from\n"
         "# the side wall to its rod at mid-height, a round wire drawn as the square\n"
         "# of the same capacitance, and a lumped 50-ohm port spans its first\n"
         "# "
      << num(m.port_length)
      << " mm at the wall. The first port is excited with a Gaussian pulse\n"
         "# over Fo -+ 3 BW; the run stops when the field's energy has decayed to\n"
         "# -50 dB of its peak (or, failing that, at the step limit, and says so).\n"
         "#\n"
         "# The mesh ("
      << level_name(m.level) << "): at least " << rules.rod_cells
      << " cells across the thinnest rod, " << rules.gap_cells
      << " across\n"
         "# the open ends' gap (and none larger than the rods'), two across each tap\n"
         "# wire, one along each port; away from them the cells grow by at most\n"
         "# "
      << num(rules.growth)
      << " per cell (where lines on faces lie close, a cell may be up to twice its\n"
         "# neighbour) and are nowhere larger than a "
      << rules.wavelength_cells << "th of the wavelength at " << num(band.high)
      << " MHz. Lines lie on every face of\n"
         "# the model (rod sides and centres, open ends, wires, ports).\n"
      << (round ? "#\n"
                  "# A round rod on the mesh is the staircase of the mesh nodes it holds\n"
                  "# (an edge is metal when its middle is inside the rod): each rod is drawn\n"
                  "# with the diameter whose staircase has the rod's own capacitance per unit\n"
                  "# length (to 0.5 %), found by finite differences on these mesh lines.\n"
                : "")
      << "\nimport cmath\nimport math\nimport os\nimport re\nimport shutil\nimport sys\n"
         "import subprocess\nimport tempfile\nimport time\n\n";

    // Texts go through python_literal, except model_touchstone and rod_shape, which are fixed and
    // quoted directly. Frequencies are written in Hz (MHz × 1e6), so Fo 100 MHz becomes f0 =
    // 1e+08. max_steps is written as a plain integer, so NrTS and the test steps < max_steps in
    // the script take it as an int.
    s << "# The filter and the model (lengths in mm).\n"
      << "title = " << python_literal(title) << "\n"
      << "filter_line = " << python_literal(about) << "\n"
      << "source_line = " << python_literal(source) << "\n"
      << "mesh_level = " << python_literal(level_name(m.level)) << "\n"
      << "f0 = " << num(f.f0 * 1e6) << "  # Hz\n"
      << "bw = " << num(f.bw * 1e6) << "  # Hz\n"
      << "f_low = " << num(band.low * 1e6) << "  # Hz, the band written\n"
      << "f_high = " << num(band.high * 1e6) << "\n"
      << "points = " << model_points << "\n"
      << "end_criteria = " << num(end_energy) << "  # -50 dB of the peak energy\n"
      << "max_steps = " << step_limit(m, f) << "  # 60 / BW of simulated time at least\n"
      << "port_ohm = " << num(reference_ohm) << "\n"
      << "touchstone = '" << model_touchstone << "'\n"
      << "touchstone_mark = " << python_literal(response_mark) << "\n\n"
      << "# The housing's inner width (x), height (y) and length (z).\n"
      << "W = " << num(r.housing_width) << "\n"
      << "b = " << num(r.housing_height) << "\n"
      << "L = " << num(r.housing_length) << "\n"
      << "rod_length = " << num(r.rod_length) << "\n"
      << "rod_shape = '" << (round ? "round" : "bar") << "'\n"
      << "bar_thickness = " << num(round ? 0.0 : r.bar_thickness) << "\n"
      << "# Each rod: its centre x, its " << (round ? "diameter" : "width")
      << " as built and as drawn on this mesh, the wall\n"
         "# it is shorted to (0: z = 0, 1: z = L) and its loading capacitance (pF; 0: none).\n"
      << "rods = [\n";
    // Writes one tuple per rod, in the order the script unpacks them as (x, built, size, short,
    // loading). The third value, the drawn size from the mesh, is the one the script binds to size
    // and draws. The short end is written without num(), so it stays an integer that `short == 0`
    // tests.
    for (int i = 0; i < r.n; ++i) {
        const auto at = std::size_t(i);
        s << "    (" << num(r.rod_x[at]) << ", " << num(r.rod_size[at]) << ", "
          << num(m.drawn_size[at]) << ", " << r.rod_short_end[at] << ", "
          << num(r.loading_capacitance[at]) << "),\n";
    }
    // Exactly two taps are written, on rod 1 and on rod n. They are numbered from 1 because the
    // script reads rods[rod - 1]. The script makes the first the excited port at the x = 0 wall
    // and the second the port at x = W, each wire at the mesh's tap_z.
    s << "]\n"
      << "# Each tap: the rod (from 1), its height from the rod's shorted end and its z.\n"
      << "taps = [(1, " << num(r.tap_height[0]) << ", " << num(m.tap_z[0]) << "), (" << r.n << ", "
      << num(r.tap_height[1]) << ", " << num(m.tap_z[1]) << ")]\n"
      << "tap_wire_diameter = " << num(r.tap_wire_diameter) << "\n"
      << "wire_side = " << num(m.wire_side) << "  # the square drawn for it\n"
      << "port_length = " << num(m.port_length) << "\n"
      << "drawn_margin = " << num(drawn_margin) << "\n"
      << "on_face = " << num(crosssection::on_face) << "  # of b: a node on a rod's face\n\n"
      << "mesh_x = " << list(m.x) << "\n"
      << "mesh_y = " << list(m.y) << "\n"
      << "mesh_z = " << list(m.z) << "\n"
      << code;
    return s.str();
}

}  // namespace brantover::fullwave
