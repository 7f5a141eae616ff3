// The design data of one filter and the names it is shown under.
#include "design/design_sheet.hpp"

namespace brantover::design {

// Element values are computed first because both designs and both circuit losses at Fo are derived
// from `g`. The analysis row's bandstop loss at Fo is taken separately, so the sheet can set it
// beside the circuit's. Any exception reaches the caller.
design_sheet make_sheet(const filter_spec& f, const filter_source& source) {
    design_sheet s;
    s.filter = f;
    s.source = source;
    s.g = element_values(f);
    s.bandpass = design_bandpass(f, s.g);
    s.bandstop = design_bandstop(f, s.g);
    s.bandpass_loss_at_f0 = loss_db(bandpass_circuit(f, s.g, f.f0).s21);
    s.bandstop_loss_at_f0 = loss_db(bandstop_circuit(f, s.g, f.f0).s21);
    s.analysis_bandstop_loss_at_f0 = analysis_row(f, f.f0).bsfl;
    return s;
}

// The name shown in reports, as opposed to `response_option`, which is the command-line spelling
// matching the --response table. A value outside the enumeration gives "".
const char* response_title(response r) {
    switch (r) {
        case response::chebyshev: return "Tchebyscheff";
        case response::butterworth: return "Butterworth";
        case response::bessel: return "Bessel";
        case response::linear_phase: return "Linear Phase";
    }
    return "";
}

const char* response_option(response r) {
    switch (r) {
        case response::chebyshev: return "chebyshev";
        case response::butterworth: return "butterworth";
        case response::bessel: return "bessel";
        case response::linear_phase: return "linear-phase";
    }
    return "";
}

const char* design_option(filter_design d) {
    switch (d) {
        case filter_design::bandpass: return "bandpass";
        case filter_design::bandstop: return "bandstop";
        case filter_design::both: return "both";
    }
    return "";
}

// Both predicates hold for filter_design::both, so that design shows both filters.
bool shows_bandpass(filter_design d) { return d != filter_design::bandstop; }
bool shows_bandstop(filter_design d) { return d != filter_design::bandpass; }

}  // namespace brantover::design
