// The netlist: the TEM model's circuit in SPICE elements.
//
// Coupled lines. A section of n coupled lines in air is written as its n
// modes (realize::modes_of), each an uncoupled line, joined to the rods by
// controlled sources: the rods' voltages are V = T Vm and the modes'
// currents Im = T^T I, T = X / sqrt(50 c0), so every mode is a 50 ohm line
// at the speed of light and no power is made or lost in between. ngspice's
// own coupled and lossy lines (CPL, LTRA) take a resistance that does not
// change with frequency, but a conductor's surface resistance grows as the
// root of it (some 3 % across a 10 % band): each mode is a chain of
// lossless lines with its resistance as resistors of value k sqrt(hertz)
// between them, short enough (3 degrees at the top of the sweep) that the
// chain's response is within some 0.002 dB of the distributed line's (the
// difference falls as the square of the link's length).
#include "spice/netlist.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "shared/physical_constants.hpp"

namespace brantover::spice {

namespace {

// Degrees of phase per chain link at the top of the sweep.
constexpr double link_degrees = 3.0;
// Every mode's line impedance, ohm.
constexpr double mode_ohm = 50.0;

std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

std::string node(int rod, int plane) {
    return "r" + std::to_string(rod + 1) + "_" + std::to_string(plane);
}

// Comment lines, each starting "* ".
std::string comment(const std::string& text) {
    std::string s = "* ";
    for (const char c : text) {
        s += c == '\r' ? ' ' : c;
        if (c == '\n') s += "* ";
    }
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, "* ") == 0) s.resize(s.size() - 2);
    if (s.empty() || s.back() != '\n') s += '\n';
    return s;
}

// A resistor of Rs(f) / g: the surface resistance sqrt(pi f mu0 / sigma)
// at the analysis frequency ("hertz"). At the operating point, at 0 Hz, it
// is that of 1 Hz: a wall of no resistance would short the rods' modes'
// sources and leave ngspice no solution.
std::string surface_resistor(const std::string& name, const std::string& a, const std::string& b,
                             double per_root_hz) {
    return name + " " + a + " " + b + " r={" + num(per_root_hz) + "*sqrt(max(hertz,1))}\n";
}

// B source terms: sum of weight * what(k).
template <class What>
std::string terms(const Eigen::VectorXd& weights, What what) {
    std::string s;
    for (Eigen::Index k = 0; k < weights.size(); ++k) {
        if (weights(k) == 0.0) continue;
        char b[32];
        std::snprintf(b, sizeof b, "%+.17g", weights(k));
        s += "\n+ " + std::string(b) + "*" + what(k);
    }
    return s.empty() ? "\n+ 0" : s;
}

}  // namespace

bool plain_file_name(const std::string& s) {
    if (s.empty() || s.size() > 200 || s.front() == '.' || s.front() == '-') return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-' || c == '+';
    });
}

sweep default_sweep(double f0_mhz, double bw_mhz) {
    // A point every BW / 200, from Fo - 3 BW or, where that is not above 0,
    // from the first step above 0: frequencies the file's seven digits hold
    // for round Fo and BW.
    const double step = bw_mhz / 200.0, stop = f0_mhz + 3.0 * bw_mhz;
    const double low = f0_mhz - 3.0 * bw_mhz;
    sweep s;
    s.start_hz = (low > 0.0 ? low : step) * 1e6;
    s.stop_hz = stop * 1e6;
    s.points = low > 0.0 ? 1201 : int(std::lround(stop / step));
    return s;
}

bool write_netlist(const realize::tem_structure& t, const sweep& sw, const std::string& title,
                   const std::string& about, const std::string& s2p_name, std::string& netlist,
                   std::string& error) {
    if (!plain_file_name(s2p_name)) {
        error = "the S-parameter file's name \"" + s2p_name +
                "\" is not a plain file name (letters, digits, . _ - +)";
        return false;
    }
    if (!(t.conductivity > 0.0)) {
        error = "the netlist is of a structure with conductor loss (a conductivity above 0)";
        return false;
    }
    if (!(sw.points >= 2 && sw.start_hz > 0.0 && sw.stop_hz > sw.start_hz)) {
        error = "the netlist's sweep is not of 2 points or more above 0 Hz";
        return false;
    }
    const realize::tem_model m(t, true);
    if (!m.valid()) {
        error = m.error();
        return false;
    }
    const int n = int(t.capacitance.rows());
    const std::vector<double>& planes = m.planes();
    const int last = int(planes.size()) - 1;
    // sqrt(pi mu0 / sigma): the surface resistance per root hertz.
    const double rs_root = std::sqrt(std::numbers::pi * mu0 / t.conductivity);

    std::string s;
    for (const char c : title) s += (c == '\n' || c == '\r') ? ' ' : c;
    s += '\n';
    s += comment(about);
    s += comment(
        "Nodes: rI_P is rod I at plane P; the planes across z (mm from the end wall\n"
        "z = 0) are where the lines are cut: the end walls, the taps and, with rods\n"
        "offset along z, the open ends.");
    for (int p = 0; p <= last; ++p)
        s += "*   plane " + std::to_string(p) + ": z = " + num(planes[std::size_t(p)] * 1e3) +
             " mm\n";

    // The ports, each through its tap wire (a line of its impedance and
    // length, with the junction's inductance in series at the rod).
    s += "\n* Ports (50 ohm) and tap wires\n";
    for (std::size_t k = 0; k < 2; ++k) {
        const std::string port = std::to_string(k + 1);
        const std::string tap = node(t.ports[k].rod, m.tap_plane(k));
        const realize::tap_wire& w = t.wires[k];
        std::string at = tap;
        if (w.length > 0.0) {
            at = "port" + port;
            const std::string inner = w.junction != 0.0 ? "wire" + port : tap;
            s += "TW" + port + " " + at + " 0 " + inner + " 0 z0=" + num(w.impedance) +
                 " td=" + num(w.length / light_speed) + "\n";
            if (w.junction != 0.0)
                s += "LJ" + port + " " + inner + " " + tap + " " + num(w.junction) + "\n";
        }
        s += "VP" + port + " " + at + " 0 dc 0 ac " + (k == 0 ? "1" : "0") + " portnum " + port +
             " z0 " + num(reference_ohm) + "\n";
    }

    // The loading: a capacitance from each open end to the housing, behind
    // the gap's inductance (coupled among the loaded rods) where counted.
    s += "\n* Loading capacitances";
    const bool gaps = t.gap_inductance.size() > 0;
    s += gaps ? ", each behind its gap's inductance (coupled)\n" : "\n";
    std::vector<int> loaded;
    for (int i = 0; i < n; ++i) {
        const double c = t.loading[std::size_t(i)];
        if (c == 0.0) continue;
        const std::string rod = std::to_string(i + 1), open = node(i, m.open_plane(i));
        if (!gaps || c < 0.0) {
            s += "CL" + rod + " " + open + " 0 " + num(c) + "\n";
            continue;
        }
        loaded.push_back(i);
        s += "LG" + rod + " " + open + " gap" + rod + " " + num(t.gap_inductance(i, i)) + "\n";
        s += "CL" + rod + " gap" + rod + " 0 " + num(c) + "\n";
    }
    for (std::size_t a = 0; a < loaded.size(); ++a)
        for (std::size_t b = a + 1; b < loaded.size(); ++b) {
            const int i = loaded[a], k = loaded[b];
            const double coupling =
                t.gap_inductance(i, k) / std::sqrt(t.gap_inductance(i, i) * t.gap_inductance(k, k));
            if (coupling == 0.0) continue;
            s += "KG" + std::to_string(i + 1) + "_" + std::to_string(k + 1) + " LG" +
                 std::to_string(i + 1) + " LG" + std::to_string(k + 1) + " " + num(coupling) + "\n";
        }

    // The open ends' Maxwell matrix: each end to the housing (its row's
    // sum) and between ends (minus the entry).
    if (t.end_capacitance.size() > 0) {
        s += "\n* The open ends' capacitances\n";
        for (int i = 0; i < n; ++i) {
            const std::string open = node(i, m.open_plane(i));
            const double ground = t.end_capacitance.row(i).sum();
            if (ground != 0.0)
                s += "CE" + std::to_string(i + 1) + " " + open + " 0 " + num(ground) + "\n";
            for (int k = i + 1; k < n; ++k)
                if (t.end_capacitance(i, k) != 0.0)
                    s += "CE" + std::to_string(i + 1) + "_" + std::to_string(k + 1) + " " + open +
                         " " + node(k, m.open_plane(k)) + " " + num(-t.end_capacitance(i, k)) +
                         "\n";
        }
    }

    // The shorting walls' resistance: a conductance matrix per 1 / Rs from
    // the shorted ends to the housing.
    s += "\n* The shorting walls' surface resistance\n";
    for (std::size_t wall = 0; wall < 2; ++wall) {
        const std::vector<int>& on = m.shorted_to(wall);
        const Eigen::MatrixXd& g = m.wall_conductance(wall);
        const int plane = wall == 0 ? 0 : last;
        for (std::size_t a = 0; a < on.size(); ++a) {
            const std::string rod = std::to_string(on[a] + 1), at = node(on[a], plane);
            const double ground = g.row(Eigen::Index(a)).sum();
            if (ground != 0.0) s += surface_resistor("RW" + rod, at, "0", rs_root / ground);
            for (std::size_t b = a + 1; b < on.size(); ++b) {
                const double between = -g(Eigen::Index(a), Eigen::Index(b));
                if (between == 0.0) continue;
                s += surface_resistor("RW" + rod + "_" + std::to_string(on[b] + 1), at,
                                      node(on[b], plane), rs_root / between);
            }
        }
    }

    // The sections of coupled lines.
    const double scale = std::sqrt(mode_ohm * light_speed);
    const double link = link_degrees / 360.0 * light_speed / sw.stop_hz;  // m
    for (int p = 0; p < last; ++p) {
        const std::vector<int>& rods = m.section_rods(std::size_t(p));
        if (rods.empty()) continue;
        const auto r = Eigen::Index(rods.size());
        Eigen::MatrixXd c(r, r), loss(r, r);
        for (Eigen::Index a = 0; a < r; ++a)
            for (Eigen::Index b = 0; b < r; ++b) {
                c(a, b) =
                    m.section_matrix(std::size_t(p))(rods[std::size_t(a)], rods[std::size_t(b)]);
                loss(a, b) = t.resistance(rods[std::size_t(a)], rods[std::size_t(b)]);
            }
        const realize::line_modes modes = realize::modes_of(c, loss);
        const Eigen::MatrixXd tx = modes.x / scale;
        const double length = planes[std::size_t(p + 1)] - planes[std::size_t(p)];
        const int links = std::max(1, int(std::ceil(length / link)));
        const double piece = length / links;
        const std::string sec = std::to_string(p);
        s += "\n* Section " + sec + ": z = " + num(planes[std::size_t(p)] * 1e3) + " to " +
             num(planes[std::size_t(p + 1)] * 1e3) + " mm, rods";
        for (const int i : rods) s += " " + std::to_string(i + 1);
        s += "; " + std::to_string(r) + " modes of " + std::to_string(links) + " links each\n";
        // Each end: rod voltages from the modes', mode currents from the
        // rods' (through a 0 V source in each rod's connection).
        for (int end = 0; end < 2; ++end) {
            const std::string e = sec + "_" + std::to_string(end);
            const int plane = p + end;
            const auto mode_node = [&](Eigen::Index k) {
                return "m" + e + "_" + std::to_string(k + 1);
            };
            for (Eigen::Index a = 0; a < r; ++a) {
                const std::string rod = std::to_string(rods[std::size_t(a)] + 1);
                const std::string via = "x" + e + "_" + rod;
                s += "VA" + e + "_" + rod + " " + node(rods[std::size_t(a)], plane) + " " + via +
                     " dc 0\n";
                s += "BV" + e + "_" + rod + " " + via + " 0 v={" +
                     terms(tx.row(a).transpose(),
                           [&](Eigen::Index k) { return "v(" + mode_node(k) + ")"; }) +
                     "}\n";
            }
            for (Eigen::Index k = 0; k < r; ++k)
                s += "BI" + e + "_" + std::to_string(k + 1) + " 0 " + mode_node(k) + " i={" +
                     terms(tx.col(k),
                           [&](Eigen::Index a) {
                               return "i(VA" + e + "_" + std::to_string(rods[std::size_t(a)] + 1) +
                                      ")";
                           }) +
                     "}\n";
        }
        // Each mode: links of lossless line, its resistance between them
        // (half at each end of the chain).
        for (Eigen::Index k = 0; k < r; ++k) {
            const std::string mode = sec + "_" + std::to_string(k + 1);
            const double per_root_hz = mode_ohm * light_speed * modes.loss(k) * piece * rs_root;
            std::string at = "m" + sec + "_0_" + std::to_string(k + 1);
            const std::string far = "m" + sec + "_1_" + std::to_string(k + 1);
            for (int l = 0; l <= links; ++l) {
                const bool first = l == 0, end = l == links;
                const std::string next = end ? far : "l" + mode + "_" + std::to_string(l) + "b";
                const std::string into = "l" + mode + "_" + std::to_string(l) + "a";
                const double share = first || end ? 0.5 : 1.0;
                if (end) {
                    s += surface_resistor("RM" + mode + "_" + std::to_string(l), at, far,
                                          share * per_root_hz);
                    break;
                }
                s += surface_resistor("RM" + mode + "_" + std::to_string(l), at, into,
                                      share * per_root_hz);
                s += "TM" + mode + "_" + std::to_string(l) + " " + into + " 0 " + next +
                     " 0 z0=" + num(mode_ohm) + " td=" + num(piece / light_speed) + "\n";
                at = next;
            }
        }
    }

    s += "\n.sp lin " + std::to_string(sw.points) + " " + num(sw.start_hz) + " " + num(sw.stop_hz) +
         "\n";
    s += ".control\nrun\nlet Rbase = " + num(reference_ohm) + "\nwrs2p $inputdir/" + s2p_name +
         "\n.endc\n.end\n";
    netlist = std::move(s);
    return true;
}

}  // namespace brantover::spice
