// The design data of one filter and the names it is shown under.
#include "design_tool/design_sheet.hpp"

#include "design_tool/realization_options.hpp"
#include "shared/filter_kinds.hpp"

namespace brantover::design_tool {

design_sheet make_sheet(const filter_spec& f, const filter_source& source) {
    design_sheet s;
    s.filter = f;
    s.source = source;
    // The element values come first: both designs and both circuits below are built from s.g, so
    // moving this line after them would hand them an empty vector.
    s.g = design::element_values(f);
    s.bandpass = design::design_bandpass(f, s.g);
    s.bandstop = design::design_bandstop(f, s.g);
    // Each circuit is evaluated at exactly Fo and its S21 turned into dB; a non-finite result is
    // later shown as no transmission.
    s.bandpass_loss_at_f0 = design::loss_db(design::bandpass_circuit(f, s.g, f.f0).s21);
    s.bandstop_loss_at_f0 = design::loss_db(design::bandstop_circuit(f, s.g, f.f0).s21);
    s.analysis_bandstop_loss_at_f0 = design::analysis_row(f, f.f0).bsfl;
    return s;
}

// The realization is built in a local value and moved into the sheet only on success, so a failed
// call leaves the sheet as it was and sets only error.
bool realize_sheet(design_sheet& sheet, const realization_request& asked, std::string& error) {
    realized_filter f;
    f.asked = asked;
    realize::failure why;
    if (!realize::realize_bandpass(sheet.filter, sheet.g, asked.options, f.r, why)) {
        error = std::string("no ") + realize::kind_name(asked.options.kind) +
                " realization: " + option_text(why);
        return false;
    }
    sheet.realized = std::move(f);
    return true;
}

// The table's names end where their literals end, so each is a C string.
const char* response_title(response r) {
    const std::string_view name = kind_of(r).report_name;
    // Leading spaces of the table's name are dropped, e.g. "  X" gives "X"; the pointer stays
    // inside the same literal, so it still ends where the literal ends.
    return name.substr(name.find_first_not_of(' ')).data();
}

const char* response_option(response r) { return kind_of(r).option.data(); }
const char* design_option(filter_design d) { return kind_of(d).option.data(); }

bool shows_bandpass(filter_design d) { return d != filter_design::bandstop; }
bool shows_bandstop(filter_design d) { return d != filter_design::bandpass; }

}  // namespace brantover::design_tool
