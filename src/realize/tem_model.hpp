// The exact TEM model of a realized filter: n coupled rods of one length l
// in air, each shorted to one end wall and open at the other, a lumped
// capacitance from each open end to the housing, and two 50-ohm ports
// tapped onto rods. What the lines leave out at the ends may be added: the
// open ends' fringing capacitance, the inductance of the gap a loading
// capacitance spans, the tap wires from the side walls to the rods, and
// (interdigital) the rods' offset along z by their open ends' gap, which
// leaves the rods near each wall without the neighbours shorted to the
// other. Along z the lines are cut at the taps and the offsets' ends into
// sections of coupled lines, whose admittance matrices follow from the
// per-unit-length capacitance matrix of the rods present (L = mu0 eps0 C^-1
// in air) and, with loss, from the conductor resistance of the surface
// currents.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "design/circuit.hpp"

namespace brantover::realize {

struct tem_port {
    int rod = 0;     // counted from 0
    double z = 0.0;  // m from the end wall z = 0 (the housing's, with an offset)
};

// A tap wire: a line of `impedance` ohm and `length` m from the port in the
// side wall to the rod, and in series where it meets the rod the junction's
// inductance (H, negative: the junction holds less than the lines); none
// when `length` is 0.
struct tap_wire {
    double impedance = 0.0;
    double length = 0.0;
    double junction = 0.0;
};

// The series inductance (H) a tap wire's line stands for at angular
// frequency `omega`, its junction left out: Z tan(beta l) / omega, whose
// limit at omega = 0 is the static Z l / c.
double series_inductance(const tap_wire& w, double omega);

struct tem_structure {
    Eigen::MatrixXd capacitance;  // Maxwell matrix, F/m
    double length = 0.0;          // of every rod, m
    std::vector<int> short_end;   // per rod: 0 shorted at z = 0, 1 at z = length
    std::vector<double> loading;  // per rod, F from the open end to the housing
    std::array<tem_port, 2> ports;

    // Rods shorted to opposite walls offset along z: the housing is
    // length + offset long, a rod shorted to z = 0 spans [0, length] and one
    // shorted to the far wall [offset, length + offset]. Over the offset at
    // each wall only the rods shorted to it are present, with their own row's
    // Maxwell matrix (F/m) in alone[wall] (zero rows and columns for the
    // others). An offset of 0 puts all rods side by side over their length.
    double offset = 0.0;
    std::array<Eigen::MatrixXd, 2> alone;

    // The ends as built; empty matrices and wires of length 0 leave them
    // out. The open ends' fringing is a Maxwell matrix (F) between the open
    // ends and the housing. A loading capacitance spans the gap to the wall,
    // in series with the gap's inductance: a matrix (H) among the rods that
    // have one (the other rows and columns are not used).
    Eigen::MatrixXd end_capacitance;
    Eigen::MatrixXd gap_inductance;
    std::array<tap_wire, 2> wires;

    // Conductor loss; none when conductivity is 0. With the surface
    // resistance Rs at the frequency, the lines' resistance matrix is
    // Rs * resistance (ohm/m) and a shorting wall puts Rs * end_wall (ohm)
    // between the currents of the rods shorted to it and their voltages.
    double conductivity = 0.0;   // S/m
    Eigen::MatrixXd resistance;  // 1/m
    Eigen::MatrixXd end_wall;    // dimensionless
};

// Whether `t` is a structure the model can be made of: n rods (the
// capacitance matrix n by n, at least one rod) with every per-rod vector and
// every matrix given of size n (the optional ones empty or n by n; the
// resistance and end-wall matrices where the conductivity is above 0),
// finite values, a positive length, an offset of 0 or more, each rod shorted
// at 0 or 1, a positive diagonal of the capacitance matrix, ports on rods
// that exist, within their lines and off their shorted ends, and tap wires
// of finite impedance, positive where they have a length. False with one
// line naming the first that is not.
bool check_structure(const tem_structure& t, std::string& error);

// The modes of coupled lines in air of Maxwell matrix `c` (F/m) whose
// resistance per unit length is Rs times `r` (1/m): X with X^T c X = I and
// r c X = X diag(loss), each mode a line of its own with gamma^2 =
// j w Rs loss - (w / c0)^2.
struct line_modes {
    Eigen::MatrixXd x;
    Eigen::VectorXd loss;
};
line_modes modes_of(const Eigen::MatrixXd& c, const Eigen::MatrixXd& r);

// The rods present in a section between two node planes, and their nodes
// at its near and far plane (-1: shorted, no node).
struct section_nodes {
    std::vector<int> rods, near, far;
};

// The structure made ready for many frequencies: its nodes (each rod at the
// end walls and at the tap heights) and, with loss, the modes of its lines.
class tem_model {
  public:
    // Without `lossy` the conductor loss is left out whatever the
    // structure's conductivity. A structure check_structure refuses makes a
    // model that is not valid(): error() says why, its responses are NaN
    // and its admittance matrix is empty.
    tem_model(const tem_structure& t, bool lossy);

    bool valid() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // S-parameters at f Hz.
    design::s_params response(double f_hz) const;

    // The same (always by the nodal solution, with the loss the model has),
    // and per rod (row) the voltage at its open end with each port (column)
    // driven as the S-parameters are: a capacitance dC more from open end i
    // to the housing changes S_qp by -2 j omega dC v(i, q) v(i, p) / g0,
    // g0 = 1 / 50 ohm (the nodal matrix is symmetric), the derivative a fit
    // of the screws at the open ends wants.
    design::s_params response(double f_hz, Eigen::MatrixXcd& open_end_voltage) const;

    // The admittance matrix at the rods' open ends at f Hz with both ports
    // terminated in 50 ohm: entry (i, j) is the current into open end i per
    // volt on open end j, every other open end at 0 V. Its imaginary
    // diagonal is each resonator's detuning, its real diagonal the ports'
    // loading and the imaginary off-diagonal the couplings.
    Eigen::MatrixXcd open_end_admittance(double f_hz) const;

    // How the model cuts the structure, for a netlist of the same circuit:
    // its planes across z (m, rising, the end walls first and last); per
    // section between planes p and p + 1 the rods present in it and their
    // Maxwell matrix (F/m, n by n, zero where absent); the plane of each
    // rod's open end and of each port's tap (where its wire meets the rod);
    // and, with loss, the rods shorted to each wall and the conductance
    // matrix per 1 / Rs that wall puts from their ends to the housing.
    const std::vector<double>& planes() const { return planes_; }
    const std::vector<int>& section_rods(std::size_t p) const { return sections_[p].rods; }
    const Eigen::MatrixXd& section_matrix(std::size_t p) const {
        return section_capacitance(present_[p]);
    }
    int open_plane(int rod) const { return open_plane_[std::size_t(rod)]; }
    int tap_plane(std::size_t port) const { return tap_plane_[port]; }
    const std::vector<int>& shorted_to(std::size_t wall) const { return shorted_[wall]; }
    const Eigen::MatrixXd& wall_conductance(std::size_t wall) const {
        return wall_conductance_[wall];
    }

  private:
    std::string error_;
    Eigen::MatrixXcd nodal(double f_hz) const;  // ports not yet terminated
    // Without loss: the nodal susceptance matrix B (the admittance is jB).
    Eigen::MatrixXd susceptance(double f_hz) const;
    design::s_params lossless(double f_hz) const;

    tem_structure t_;
    bool lossy_;
    int rods_ = 0;
    double housing_ = 0.0;        // length + offset
    std::vector<double> planes_;  // z of the node planes, rising
    std::vector<int> node_;       // rod + rods * plane -> node, -1: shorted
    int nodes_ = 0;
    std::array<int, 2> port_node_{};
    std::vector<int> open_node_;  // per rod
    std::vector<int> open_plane_;
    std::array<int, 2> tap_plane_{};
    // With tap wires: the wires' ends on the rods (the ports are at the wall
    // ends).
    std::array<int, 2> tap_node_{};
    // Per section between planes: 0 all rods, 1 + wall those shorted to it
    // alone; and the capacitance matrix of each.
    std::vector<int> present_;
    std::vector<section_nodes> sections_;
    const Eigen::MatrixXd& section_capacitance(int present) const;
    // Without loss, B entry by entry through add(row, column, value): the
    // lines, then everything beyond them (stamp_ends: loading, fringing,
    // gaps and wires).
    template <class Add>
    void stamp_lossless(double f_hz, Add add) const;
    template <class Add>
    void stamp_ends(Add add, double f_hz) const;
    // The loading: rods whose capacitance is a plain susceptance at the
    // open end, and rods whose capacitance is behind the gaps' coupled
    // inductance, with their branches' modes (P, lambda).
    void find_branches();
    std::vector<int> plain_loading_, loaded_;
    Eigen::MatrixXd branch_modes_;
    Eigen::VectorXd branch_lambda_;
    // Per kind of section (all rods, each wall's alone): C X, where
    // X^T C X = I and resistance C X = X diag(lambda), rows of absent rods
    // 0; and lambda.
    std::array<Eigen::MatrixXd, 3> mode_charge_;
    std::array<Eigen::VectorXd, 3> mode_loss_;
    std::array<Eigen::MatrixXd, 2> wall_conductance_;  // end_wall^-1 per shorting wall
    std::array<std::vector<int>, 2> shorted_;          // rods shorted to each wall

    // A structure that reads the same from either port splits into its even
    // and odd halves, each half the size, on node pairs (a, mirror of a)
    // as (e_a + e_b) / sqrt 2 and (e_a - e_b) / sqrt 2, and on the nodes
    // that are their own mirrors (even half only).
    void find_mirror();
    design::s_params lossless_halves(double f_hz) const;
    struct half_place {
        int even = -1, odd = -1;  // index in each half; odd -1: none
        double even_weight = 0.0, odd_weight = 0.0;
    };
    std::vector<half_place> half_of_;  // per node; empty: no mirror
    std::array<Eigen::Index, 2> half_size_{};
    // Per section, its lines in the even and odd halves for y1 = C, y2 = 0
    // (own) and y1 = 0, y2 = C (across).
    struct half_lines {
        std::array<Eigen::MatrixXd, 2> own, across;
    };
    std::vector<half_lines> half_lines_;
    auto to_halves(std::array<Eigen::MatrixXd, 2>& h) const;
};

// One-off conveniences: with the loss the structure has, and without.
design::s_params tem_response(const tem_structure& t, double f_hz);
design::s_params lossless_response(const tem_structure& t, double f_hz);

}  // namespace brantover::realize
