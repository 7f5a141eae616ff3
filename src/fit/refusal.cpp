// The reasons in the order that explains most: a measured passband far from
// the design's explains any fault of the fit; of the fit's own, a model that
// does not match the measurement says nothing by its values; a value no
// filter can have says the model is not of this filter even where it
// matches; one far off the design says the measurement is of another
// filter; and a solver that stopped short of a minimum leaves values that
// are not yet the fit's.
#include "fit/refusal.hpp"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace brantover::fit {

namespace {

// A coupling or an external Q more than this factor from the design's: a
// tuning error moves them by a few percent, a filter built wrong by some
// tens, and more says the measurement is of another filter.
constexpr double furthest_factor = 2.0;

std::string format(const char* f, double v) {
    char text[48];
    std::snprintf(text, sizeof text, f, v);
    return text;
}

std::string mhz(double v_mhz) { return format("%.6g MHz", v_mhz); }

std::string residual(const fit_result& r) {
    return "rms |dS21| " + format("%.1f dB", r.rms_s21_db) + " and |dS11| " +
           format("%.1f dB", r.rms_s11_db) + " over " + mhz(r.band_low_hz * 1e-6) + " to " +
           mhz(r.band_high_hz * 1e-6);
}

std::string solver_stopped(const solver_stop& s) {
    const std::string count =
        std::to_string(s.iterations) + (s.iterations == 1 ? " iteration" : " iterations");
    return "the solver stopped short of a minimum " +
           (s.at_limit ? "at its limit of " + count : "after " + count);
}

std::string between(const passband& p) {
    return mhz(p.low_hz * 1e-6) + " to " + mhz(p.high_hz * 1e-6);
}

// The measurement's passband centred outside the design's: too far from it
// for a fit, whatever else went wrong. Only where the band holds the
// design's passband whole.
bool too_far(const measured_band& band) {
    const passband& d = band.designed;
    const double centre = band.measured.centre_hz();
    return !d.open_below && !d.open_above && (centre < d.low_hz || centre > d.high_hz);
}

// Other reflection zeros in the measured passband than in the design's:
// empty where they agree, or where the band does not hold the design's
// passband whole.
std::string zeros_beside(const measured_band& band) {
    const passband& m = band.measured;
    const passband& d = band.designed;
    if (d.open_below || d.open_above || m.reflection_zeros == d.reflection_zeros) return {};
    return "; the measured passband shows " + reflection_zeros_text(m.reflection_zeros) +
           ", the design's " + std::to_string(d.reflection_zeros);
}

struct named_value {
    std::string name;
    const fitted_value* v;
};

std::vector<named_value> couplings_and_qs(const fit_result& r) {
    std::vector<named_value> all;
    for (std::size_t i = 0; i < r.k.size(); ++i)
        all.push_back({"k(" + std::to_string(i + 1) + "," + std::to_string(i + 2) + ")", &r.k[i]});
    all.push_back({"the input's external Q", &r.qe_in});
    all.push_back({"the output's external Q", &r.qe_out});
    return all;
}

// The first value no filter of this kind can have, said as a fit puts it.
std::string impossible(const fit_result& r, double reach_low, double reach_high) {
    for (std::size_t i = 0; i < r.resonators.size(); ++i) {
        const double fi = r.resonators[i].f_mhz;
        const std::string at = "the fit puts resonator " + std::to_string(i + 1) + " at " + mhz(fi);
        if (!(fi > 0.0)) return at + ", a frequency no resonator has";
        if (!(fi >= reach_low && fi <= reach_high))
            return at + ", beyond what the band can place (" + mhz(reach_low) + " to " +
                   mhz(reach_high) + ")";
    }
    for (std::size_t i = 0; i < r.k.size(); ++i) {
        const double k = r.k[i].value;
        if (!(k > 0.0 && k < 1.0))
            return "the fit puts k(" + std::to_string(i + 1) + "," + std::to_string(i + 2) +
                   ") at " + format("%.6g", k) + ", a coupling no pair of resonators has";
    }
    for (const auto& [name, qe] : {std::pair{"input", r.qe_in.value}, {"output", r.qe_out.value}})
        if (!(qe > 0.0) || !std::isfinite(qe))
            return std::string("the fit puts the ") + name + "'s external Q at " +
                   format("%.6g", qe) + ", an external Q no port has";
    if (!(r.qu > 0.0))
        return "the fit puts the unloaded Q at " + format("%.6g", r.qu) + ", a Q no resonator has";
    return {};
}

// The first coupling or external Q out of `furthest_factor` of the design's.
std::string far_from_design(const fit_result& r) {
    for (const auto& [name, v] : couplings_and_qs(r)) {
        const double ratio = v->value / v->target;
        if (!(ratio >= 1.0 / furthest_factor && ratio <= furthest_factor))
            return "the fit puts " + name + " at " + format("%.6g", v->value) + ", " +
                   format("%.3g", ratio) + " times the design's " + format("%.6g", v->target) +
                   ": the measurement is not of this filter";
    }
    return {};
}

// The first thing the fit itself says is wrong, or empty.
std::string fault_of(const design::filter_spec& f, const measured_band& band, const fit_result& r,
                     const solver_stop& solver, const fit_options& o) {
    // Of the two models, the one kept: the nearer.
    std::string model = "the model of " + std::to_string(f.n) + " resonators";
    if (r.model.quarter_wave())
        model += " on quarter-wave lines";
    else if (!r.model.narrow_band())
        model += " on combline lines of " + format("%g", r.model.theta0_deg) + " degrees";
    if (std::string why = unmatched(model, r, solver, f.f0, f.bw, o); !why.empty()) return why;
    // Resonators the band can place: a design bandwidth beyond its edges.
    const double reach_low = band.low_hz * 1e-6 - f.bw, reach_high = band.high_hz * 1e-6 + f.bw;
    if (std::string why = impossible(r, reach_low, reach_high); !why.empty()) return why;
    if (std::string why = far_from_design(r); !why.empty()) return why;
    return short_of_minimum(r, solver);
}

}  // namespace

std::string band_hint(double f0_mhz, double bw_mhz, const fit_options& o) {
    if (o.band_low_hz != 0.0 || o.band_high_hz != 0.0) return {};
    return "; or, for a wide filter whose skirts the model does not follow, a band round the "
           "passband may fit: --band " +
           format("%.6g", f0_mhz - bw_mhz) + "," + format("%.6g", f0_mhz + bw_mhz) + " (Fo -+ BW)";
}

std::string unmatched(const std::string& model, const fit_result& r, const solver_stop& solver,
                      double f0_mhz, double bw_mhz, const fit_options& o) {
    if (r.rms_s21_db <= o.acceptable_rms_db && r.rms_s11_db <= o.acceptable_rms_db) return {};
    const std::string limit = format("%.1f dB", o.acceptable_rms_db);
    if (!solver.at_minimum)
        return solver_stopped(solver) + ", with the model at " + residual(r) + ", above the " +
               limit + " a fit must reach";
    return "the closest " + model + " comes to the measurement is " + residual(r) + ", above the " +
           limit + " a fit must reach: the measurement is not of this filter, or too far from it" +
           band_hint(f0_mhz, bw_mhz, o);
}

std::string short_of_minimum(const fit_result& r, const solver_stop& solver) {
    if (solver.at_minimum) return {};
    return solver_stopped(solver) + ", though the model came to " + residual(r) +
           "; values short of a minimum are not given";
}

std::string beside_passbands(const measured_band& band, const std::string& fault) {
    if (fault.empty()) return {};
    if (too_far(band))
        return "the measured passband " + between(band.measured) +
               " is too far from the design's " + between(band.designed) + " for a fit (" + fault +
               ")";
    return fault + zeros_beside(band);
}

std::string refusal_of(const design::filter_spec& f, const measured_band& band, const fit_result& r,
                       const solver_stop& solver, const fit_options& o) {
    return beside_passbands(band, fault_of(f, band, r, solver, o));
}

}  // namespace brantover::fit
