// Built filters of the realizations' first-pass table with known screws at
// their open ends, and what a structure's fit of one must tell: the screws
// undone, the other rods left, the turning lines, the 1.5-port file's
// answers and a band inside the passband. The structure's fit's check
// against ngspice and its table are judged by these.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "realize/realization.hpp"
#include "structurefit/structure_fit.hpp"
#include "structurefit/structure_unknowns.hpp"

namespace brantover::testing {

struct screw {
    int rod = 1;            // 1 .. n
    double fraction = 0.0;  // moves its resonator down by this part of BW
};

// A Chebyshev 0.05 dB filter at 1000 MHz of the first-pass table, realized
// with an unloaded Q near `qu` (through the conductor's conductivity: Qu
// goes as its square root), built with screws, measured through port lines.
struct built_case {
    realize::realization_kind kind = realize::realization_kind::combline;
    int n = 5;
    double fbw = 0.05;
    double theta0 = 45.0;  // combline only
    double qu = 3000.0;
    fit::port_lines lines;
    std::vector<screw> screws;
};

// The case's filter realized, its conductivity chosen for the unloaded Q
// (within the conductivities a realization takes); false where it cannot
// be.
inline bool realize_case(const built_case& c, design::filter_spec& f, realize::realization& r,
                         std::string& error) {
    f = design::filter_spec{};
    f.n = c.n;
    f.f0 = 1000.0;
    f.bw = 1000.0 * c.fbw;
    f.ripple = 0.05;
    f.qu = HUGE_VAL;
    realize::realize_options o;
    o.kind = c.kind;
    if (c.kind == realize::realization_kind::combline) o.theta0 = c.theta0;
    realize::failure why;
    const std::vector<double> g = design::element_values(f);
    if (!realize::realize_bandpass(f, g, o, r, why)) {
        error = why.text();
        return false;
    }
    const double copper = realize::metal_conductivity(realize::metal::copper);
    const double ratio = c.qu / r.qu_estimate;
    o.conductivity =
        std::clamp(copper * ratio * ratio, realize::least_conductivity, realize::most_conductivity);
    if (!realize::realize_bandpass(f, g, o, r, why)) {
        error = why.text();
        return false;
    }
    return true;
}

// The screws' extra capacitance per rod from rod 1, pF: each moves its
// resonator down by its part of BW (a negative part: up).
inline std::vector<double> screws_pf(const built_case& c, const design::filter_spec& f,
                                     const realize::realization& r) {
    const std::vector<double> mhz_per_pf = structurefit::mhz_per_pf(r.model, f.f0 * 1e6);
    std::vector<double> pf(std::size_t(c.n), 0.0);
    for (const screw& s : c.screws)
        pf[std::size_t(s.rod - 1)] = -s.fraction * f.bw / mhz_per_pf[std::size_t(s.rod - 1)];
    return pf;
}

// What a fit of a built filter with screws `truth` (pF per rod) tells, each
// criterion true where it holds; `fault` says the first that does not.
struct screw_verdict {
    bool converged = false;
    bool undone = true;            // each screw's fit_tune_capacitance (-extra) within 20 %
                                   // (+0.005 pF) of -truth, with its sign
    bool others_left = true;       // every other rod within a quarter of the largest screw
    bool named_only_moved = true;  // turning lines name only screwed resonators, each
                                   // the way back (none for the drawing)
    double worst_other_pf = 0.0;   // the largest |extra| of a rod without a screw
    std::string fault;
    bool passed() const { return converged && undone && others_left && named_only_moved; }
};

inline std::string pf_text(const char* pattern, int rod, double a, double b) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, rod, a, b);
    return text;
}

inline screw_verdict judge_screws(const structurefit::structure_fit_result& x,
                                  const std::vector<double>& truth) {
    screw_verdict v;
    v.converged = x.fit.converged;
    if (!v.converged) {
        v.undone = v.others_left = v.named_only_moved = false;
        v.fault = "refused: " + x.fit.refusal;
        return v;
    }
    const auto fail = [&](bool& criterion, const std::string& why) {
        criterion = false;
        if (v.fault.empty()) v.fault = why;
    };
    double largest = 0.0;
    for (const double t : truth) largest = std::max(largest, std::fabs(t));
    // `truth` may be shorter than the rods: the rest have no screw.
    const auto screw_at = [&](std::size_t i) { return i < truth.size() ? truth[i] : 0.0; };
    for (std::size_t i = 0; i < x.extra_pf.size(); ++i) {
        const double tune = -x.extra_pf[i], t = screw_at(i);
        const int rod = int(i) + 1;
        if (t != 0.0) {
            if (!(std::fabs(tune + t) <= 0.2 * std::fabs(t) + 0.005) || tune * t >= 0.0)
                fail(v.undone,
                     pf_text("rod %d tuned %+.4f pF for a screw of %+.4f pF", rod, tune, t));
            continue;
        }
        v.worst_other_pf = std::max(v.worst_other_pf, std::fabs(tune));
        if (largest > 0.0 && !(std::fabs(tune) <= 0.25 * largest))
            fail(v.others_left,
                 pf_text("rod %d without a screw tuned %+.4f pF (largest screw %.4f)", rod, tune,
                         largest));
    }
    for (const fit::tuning_advice& a : x.fit.advice) {
        const double t = a.what == fit::element::resonator && a.index >= 1
                             ? screw_at(std::size_t(a.index - 1))
                             : 0.0;
        const fit::turn back = t > 0.0 ? fit::turn::raise : fit::turn::lower;
        if (t == 0.0 || a.way != back)
            fail(v.named_only_moved,
                 std::string(a.what == fit::element::resonator ? "resonator "
                                                               : "element of index ") +
                     std::to_string(a.index) + " named to turn");
    }
    return v;
}

// The 1.5-port file's answers against the two-port file's: each rod's
// extra capacitance within 20 % (+0.005 pF).
inline bool same_answers(const structurefit::structure_fit_result& half,
                         const structurefit::structure_fit_result& two, std::string& fault) {
    if (!half.fit.converged || !two.fit.converged) {
        fault = "refused: " + (half.fit.converged ? two.fit.refusal : half.fit.refusal);
        return false;
    }
    for (std::size_t i = 0; i < two.extra_pf.size(); ++i)
        if (!(std::fabs(half.extra_pf[i] - two.extra_pf[i]) <=
              0.2 * std::fabs(two.extra_pf[i]) + 0.005)) {
            fault = pf_text("rod %d: %+.4f pF from the 1.5-port file, %+.4f from the two-port",
                            int(i) + 1, half.extra_pf[i], two.extra_pf[i]);
            return false;
        }
    return true;
}

// A fit over a band inside the passband: refused, or naming to turn only
// screwed resonators, each with an interval that covers the screw.
inline bool narrow_band_honest(const structurefit::structure_fit_result& x,
                               const std::vector<double>& truth, std::string& fault) {
    if (!x.fit.converged) return true;
    for (const fit::tuning_advice& a : x.fit.advice) {
        const std::size_t at = std::size_t(a.index - 1);
        if (a.what != fit::element::resonator || at >= truth.size() || truth[at] == 0.0) {
            fault = "names element " + std::to_string(a.index) + " that was not moved";
            return false;
        }
        if (!(std::fabs(x.extra_pf[at] - truth[at]) <= x.extra_ci95_pf[at])) {
            fault = pf_text("rod %d: %+.4f pF, its interval misses the screw's %+.4f", a.index,
                            x.extra_pf[at], truth[at]);
            return false;
        }
    }
    return true;
}

}  // namespace brantover::testing
