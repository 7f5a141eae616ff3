// What may change between the drawing of a realized filter and the part:
// the unknowns of the structure's fit, and the structure they make.
//
// One block of 2n + 2 unknowns, each of order one for every filter:
//   c_i   extra capacitance at rod i's open end to the housing, pF (its
//         tuning screw), added to the ends' Maxwell matrix's diagonal
//   m_i   relative change of the mutual capacitance per unit length of
//         rods i and i+1 (a coupling screw, a gap): Cm' = Cm (1 + m_i),
//         with each rod's own capacitance to the housing (its row's sum)
//         held, so that its line's impedance stays that of the drawing
//   t_in, t_out  change of each tap's height above its rod's shorted end, mm
//   q     the conductor's surface resistance over the drawing's: the
//         conductivity is sigma / q^2, the unloaded Q near Qu / q
// and, apart from them, the two port lines in mm (as in the coupled-
// resonator fit).
#pragma once

#include <vector>

#include "realize/tem_model.hpp"

namespace brantover::structurefit {

struct structure_unknowns {
    int n = 0;
    int c(int i) const { return i - 1; }      // i = 1 .. n
    int m(int i) const { return n + i - 1; }  // i = 1 .. n-1
    int t_in() const { return 2 * n - 1; }
    int t_out() const { return 2 * n; }
    int q() const { return 2 * n + 1; }
    int size() const { return 2 * n + 2; }
    // The drawing itself: no change, the drawing's conductor.
    std::vector<double> nominal() const;
    // The same changes seen from the other port: rod i as rod n + 1 - i.
    std::vector<double> mirrored(const std::vector<double>& p) const;
};

// The drawn structure with the changes `p`; the loss as drawn scaled by q
// (a structure drawn without loss stays without).
realize::tem_structure changed_structure(const realize::tem_structure& drawn,
                                         const std::vector<double>& p);

// The mutual capacitance per unit length of rods i and i+1 (1-based), F/m.
double mutual_capacitance(const realize::tem_structure& t, int i);

// How far each resonator's frequency moves per pF more at its open end,
// MHz / pF (negative): from the lossless structure's open-end admittance at
// f0, whose imaginary diagonal is each resonator's detuning with the other
// open ends held at 0 V; an extra C adds omega C to it.
std::vector<double> mhz_per_pf(const realize::tem_structure& t, double f0_hz);

}  // namespace brantover::structurefit
