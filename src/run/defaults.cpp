/*
 * Opens the defaults file in the session folder and reads its entries, in a fixed order, into
 * default_data, testing each entry as it is read. open_defaults must run first, since
 * read_defaults reads from the descriptor it leaves in s.defaults. An entry_reader carries the
 * line source, the label of the current entry and the outcome. Each next_ helper stores the label
 * before reading, so any message names the entry that failed. The first failure ends the reading
 * with a message or a fatal end. Reading also sets dd's passband edges from the default centre and
 * bandwidth.
 */
#include "run/defaults.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "filtermath/prototype_poles.hpp"
#include "shared/filter_kinds.hpp"

namespace brantover {

namespace {

// The entries are read in file order under their labels; the first entry
// that is missing or wrong ends the reading with its message.
struct entry_reader {
    session& s;
    line_source file;
    text20 var{};  // label of the entry being read
    // Stays ok unless stop records a failure, so a fully accepted file leaves it ok.
    defaults_result result = defaults_result::ok;
};

// Returns false so that every failure path can end with return stop(...) and break the chains of
// || in read_entries.
bool stop(entry_reader& r, defaults_result result) {
    r.result = result;
    return false;
}

// A message result makes passes end the run with a normal status instead of a fatal one.
bool end_of_file_message(entry_reader& r) {
    // clang-format off
    write_layout(r.s.con, {
        x(6), text("`End of file` in Brantover`s default data file (Brantover.DEF)."), nl,
        x(6), text("Entry missing for variable "), a(20, r.var), nl,
        x(6), text("Fix entry for this variable in Brantover.DEF and try again.")});
    // clang-format on
    return stop(r, defaults_result::message);
}

bool error_message(entry_reader& r) {
    // clang-format off
    write_layout(r.s.con, {
        x(6), text("Error exists in Brantover`s default data file (Brantover.DEF)."), nl,
        x(6), text("Fix entry for variable "), a(20, r.var), text(" and try again.")});
    // clang-format on
    return stop(r, defaults_result::message);
}

// The reason is taken from the error the line source recorded, not from the current errno.
bool unreadable(entry_reader& r) {
    fatal_end(r.s, std::string("cannot read the defaults file '") + defaults_file_name + "'",
              std::strerror(r.file.error));
    return stop(r, defaults_result::fatal);
}

bool read_failed(entry_reader& r, read_status status) {
    switch (status) {
        case read_status::end_of_input: return end_of_file_message(r);
        case read_status::read_error: return unreadable(r);
        // Any status other than end of input or a read error, such as a malformed field, gets the
        // general error message.
        default: return error_message(r);
    }
}

bool next_number(entry_reader& r, const char* label, float& value) {
    r.var = make_text20(label);
    const number_read got = read_number_field(r.file);
    if (got.status != read_status::ok) return read_failed(r, got.status);
    value = got.value;
    return true;
}

bool next_text(entry_reader& r, const char* label, text20& value) {
    r.var = make_text20(label);
    const text_read got = read_text_field(r.file);
    if (got.status != read_status::ok) return read_failed(r, got.status);
    value = got.value;
    return true;
}

bool next_count(entry_reader& r, const char* label, std::int32_t& value) {
    float v = 0.0f;
    if (!next_number(r, label, v)) return false;
    value = nint(v);
    return true;
}

// A refused value is reported under r.var. That label is still the entry just read, because the
// next_ helpers set it before reading.
bool check(entry_reader& r, bool accepted) { return accepted || error_message(r); }

bool read_entries(entry_reader& r, default_data& def, design_data& dd) {
    text20 header{};
    // The first line is read as text and thrown away, but it must still be present and readable.
    if (!next_text(r, "1st line.", header)) return false;

    if (!next_count(r, "BPF, BSF or Both.", def.iselectdef) ||
        !check(r, find_design(def.iselectdef) != nullptr))
        return false;
    if (!next_count(r, "Chebyshev.", def.iopdef) || !check(r, find_response(def.iopdef) != nullptr))
        return false;
    if (!next_number(r, "Fo.", def.f0def) || !check(r, def.f0def > 0.0f)) return false;

    if (!next_number(r, "Bandwidth.", def.bwdef) || !check(r, def.bwdef > 0.0f)) return false;
    // A bandwidth not below the centre becomes a tenth of it (centre 100, bandwidth 150 gives 10).
    // This happens before band_of, so the edges use the corrected value.
    if (def.bwdef >= def.f0def) def.bwdef = float(double(0.1f) * double(def.f0def));
    // The default band: only the skirt frequency's test reads it.
    const band_edges band = band_of(def.f0def, def.bwdef);
    dd.flow = band.flow;
    dd.fhigh = band.fhigh;

    // A ripple too small to move 10^(ripple/10) off 1 in single precision
    // leaves no ripple factor, and every Chebyshev pole would be infinite.
    if (!next_number(r, "Ripple.", def.rippledef) ||
        !check(r, def.rippledef > 0.0f && chebyshev_eps(def.rippledef) > 0.0f))
        return false;

    // The skirt frequency must be positive and outside the default band computed just above, which
    // is why that band is derived before this entry.
    if (!next_number(r, "Skirt Frequency.", def.f1def) ||
        !check(r, def.f1def > 0.0f && (def.f1def < dd.flow || def.f1def > dd.fhigh)))
        return false;

    if (!next_number(r, "Skirt Attenuation.", def.a1def)) return false;
    // The sign is dropped (−40 becomes 40), and no further test follows, so zero is accepted.
    def.a1def = std::fabs(def.a1def);

    if (!next_count(r, "# of Sections, N.", def.ndef) || !check(r, def.ndef >= 2)) return false;
    if (!next_number(r, "Unloaded Q, Qu.", def.qudef) || !check(r, def.qudef > 0.0f)) return false;
    if (!next_number(r, "Start Frequency.", def.fstartdef) || !check(r, def.fstartdef > 0.0f))
        return false;
    // The stop may equal the start but not lie below it.
    if (!next_number(r, "Stop Frequency.", def.fmaxdef) ||
        !check(r, def.fmaxdef > 0.0f && def.fmaxdef >= def.fstartdef))
        return false;
    if (!next_number(r, "Step Frequency.", def.delfdef) || !check(r, def.delfdef > 0.0f))
        return false;
    // The last entry: a blank file name is refused. On success read_entries returns true and the
    // result stays ok.
    return next_text(r, "Storage Filename.", def.fndef) && check(r, !all_blank(def.fndef));
}

}  // namespace

bool open_defaults(session& s) {
    // Not blocking on a pipe of that name that nobody writes to.
    s.defaults.reset(
        ::openat(s.folder.get(), defaults_file_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!s.defaults) {
        fatal_end(s, std::string("cannot open the defaults file '") + defaults_file_name + "'",
                  std::strerror(errno));
        return false;
    }
    // With the file open, blocking is restored so that later reads wait for data instead of
    // failing at once.
    const int fd = s.defaults.get();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Recorded so that storage_open can refuse this same file as the storage file.
    s.defaults_id = identify(fd);
    return true;
}

defaults_result read_defaults(session& s, default_data& def, design_data& dd) {
    entry_reader r{s, file_source(s.defaults.get())};
    // The returned bool is not needed, because every failure path has already stored its outcome
    // in r.result.
    read_entries(r, def, dd);
    return r.result;
}

}  // namespace brantover
