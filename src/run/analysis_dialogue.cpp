// The analysis and output dialogue: frequency range, print format and
// storage. Nothing here is refused: defaults fill in, and an inconsistent
// range is corrected without a word.
#include "run/dialogues.hpp"

namespace brantover {

namespace {

// Each of the three answers must exceed 0.0001 to be used; zero, a negative value or anything
// smaller takes the default. The step is corrected before the stop because the stop's correction
// is computed from the step.
bool ask_range(session& s, const default_data& def, design_data& dd) {
    float v = 0.0f;
    write_layout(s.con, {nl, x(6), text("Enter Frequency range for Filter ANALYSIS:")});

    write_prompt(s.con, {x(10), text("-Analysis Start Frequency, MHz = ")});
    if (!read_answer(s, "Analysis Start Frequency", v)) return false;
    dd.fstart = v > 0.0001f ? v : def.fstartdef;

    write_prompt(s.con, {x(10), text("-Analysis Stop  Frequency, MHz = ")});
    if (!read_answer(s, "Analysis Stop Frequency", v)) return false;
    dd.fmax = v > 0.0001f ? v : def.fmaxdef;

    write_prompt(s.con, {x(10), text("-Analysis Step  Frequency, MHz = ")});
    if (!read_answer(s, "Analysis Step Frequency", v)) return false;
    dd.delf = v > 0.0001f ? v : def.delfdef;

    // A step not below the start becomes a tenth of the start, computed in double and rounded to
    // float: start 10, step 12 gives step 1.
    if (dd.delf >= dd.fstart) dd.delf = float(double(0.1f) * double(dd.fstart));
    // Runs after the step is corrected: start 10, stop 8, step 1 gives stop 10 + 1.01 × 1 = 11.01.
    // A stop equal to the start is also replaced.
    if (dd.fstart >= dd.fmax) dd.fmax = float(double(dd.fstart) + double(1.01f) * double(dd.delf));
    return true;
}

bool ask_format(session& s, design_data& dd) {
    // clang-format off
    write_layout(s.con, {nl,
        x(6), text("Select Output Print FORMAT:"), nl,
        x(9), text("*1 = Two-Port response with VSWR."), nl,
        x(10), text("2 = Two-Port response with Return Loss.")});
    write_prompt(s.con, {x(6), text("Print FORMAT selected = ")});
    // clang-format on
    float v = 0.0f;
    if (!read_answer(s, "Print FORMAT selected", v)) return false;
    // Only an answer rounding to the return-loss code selects it; any other answer, empty or out
    // of range, gives VSWR.
    dd.ivswr = nint(v) == format_code::return_loss ? format_code::return_loss : format_code::vswr;
    return true;
}

bool ask_storage(session& s, const default_data& def, design_data& dd) {
    write_prompt(s.con, {nl, x(6), text("Is Output Data STORAGE desired? (1=Yes) = ")});
    float v = 0.0f;
    if (!read_answer(s, "Is Output Data STORAGE desired?", v)) return false;
    // Without storage the function returns before any name is asked, so dd.fn keeps whatever an
    // earlier pass left there.
    dd.istore = nint(v) == storage_code::store ? storage_code::store : storage_code::no_storage;
    if (dd.istore != storage_code::store) return true;

    // fn starts from the default name so that a blank answer keeps it.
    dd.fn = def.fndef;
    // clang-format off
    write_layout(s.con, {
        x(6), text("Enter a FILENAME (up to 20 characters) for Output Data storage: "), nl,
        x(10), text("-Enter: Filename.xls for storage in a spreadsheet"), nl,
        x(10), text("-Enter: Filename.doc for storage in a word processor"), nl,
        x(10), text("-Enter: Filename.txt for storage as a text document")});
    write_prompt(s.con, {x(11), text("Enter your FILENAME for Output Data Storage: ")});
    // clang-format on
    if (!read_answer(s, "Enter your FILENAME for Output Data Storage", dd.fname)) return false;
    if (!all_blank(dd.fname)) dd.fn = dd.fname;
    // The name is opened relative to the session folder with its blanks trimmed. The defaults
    // file's identity is passed so that it cannot become the storage file. On failure the run ends
    // through output_failure_end and false goes up to the driver.
    if (!storage_open(s.storage, s.folder.get(), trimmed(dd.fn), s.defaults_id)) {
        output_failure_end(s);
        return false;
    }
    return true;
}

}  // namespace

bool analysis_dialogue(session& s, const default_data& def, design_data& dd) {
    if (!ask_range(s, def, dd)) return false;
    // The format is asked only when the design is not both; otherwise ivswr keeps its value from
    // the previous pass, which is 1 in a fresh design_data.
    if (dd.iselect != design_code::both && !ask_format(s, dd)) return false;
    return ask_storage(s, def, dd);
}

}  // namespace brantover
