// Reading Touchstone files line by line.
//
// Everything after a '!' is a comment. A version 2.0 file begins with
// [Version] 2.0; its keywords and its option line come before [Network Data],
// the points after it, up to [Noise Data] or [End]. A version 1.1 file has no
// keywords: an option line ('#') and the points, and in a two-port file the
// noise data begins where the frequency falls back.
//
// A point is the frequency and its pairs of values: 3 values for a one-port,
// 9 for a two-port, 7 when a 2.0 two-port gives a triangle of its matrix. A
// point begins on a new line and may go on over the next lines, each holding
// whole pairs, so that a line of the wrong kind is found where it stands.
#include "tools/touchstone_reader.hpp"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include <unistd.h>

#include "tools/touchstone_words.hpp"

namespace brantover::tools {

namespace {

using namespace touchstone_words;

constexpr auto npos = std::string_view::npos;

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Checks the real and imaginary parts of all four S-parameters. point() uses it after
// renormalizing, to refuse a point whose values overflowed.
bool finite(const s_parameters& p) {
    for (const auto& s : {p.s11, p.s21, p.s12, p.s22})
        if (!std::isfinite(s.real()) || !std::isfinite(s.imag())) return false;
    return true;
}

// A file moves from start either to keywords (it began with [Version]) or straight to network
// (1.1). keywords may go to reference or information and come back, then network, then noise
// and/or ended.
enum class stage : std::uint8_t {
    start,        // nothing read yet
    keywords,     // 2.0: between [Version] and [Network Data]
    reference,    // 2.0: [Reference] still lacks impedances
    information,  // 2.0: inside [Begin Information] ... [End Information]
    network,      // the points (a 1.1 file: its option line and points)
    noise,        // noise data, passed over
    ended,        // 2.0: after [End]
};

enum class triangle : std::uint8_t { full, lower, upper };

// One scanner reads one file: line() is fed each line in order, and then finish() is called once.
// It writes into the caller's summary and error through references, so these must outlive it.
struct scanner {
    scanner(std::string_view file_name, const touchstone_sink& to, touchstone_summary& learnt,
            read_error& fault)
        : name(file_name), sink(to), summary(learnt), error(fault) {}

    std::string_view name;
    const touchstone_sink& sink;
    touchstone_summary& summary;
    read_error& error;

    // An alias into the caller's summary: whatever the keywords and the option line set is what
    // the caller sees.
    touchstone_layout& layout = summary.layout;
    stage at = stage::start;
    // Set only when the first keyword is [Version] 2.0. Every later rule that differs between 1.1
    // and 2.0 tests it.
    bool v2 = false;
    // Views into the line being read, rebuilt by split for each line. They are valid only while
    // that line is handled.
    std::vector<std::string_view> words;
    // The message that decimal and read_option_line leave when they refuse a word; fail() copies
    // it into `error`.
    std::string why;

    // Lines that said each thing; 0 while none has.
    long option_line = 0, ignored_option_line = 0;
    long ports_line = 0, order_line = 0, frequencies_line = 0, noise_frequencies_line = 0;
    long reference_line = 0, matrix_line = 0, information_line = 0;

    bool order_12_21 = false;  // a 1.1 two-port gives N11 N21 N12 N22
    triangle matrix = triangle::full;
    // Only a 2.0 file compares its point count with this.
    long declared_points = 0;
    int references = 0;  // impedances [Reference] has given
    bool ports_from_name = false;
    bool renormalize = false;

    // The point being read.
    int needed = 0;  // values of a point; 0 before the points begin
    // Index 0 holds the frequency and 1-2, 3-4, ... hold the pairs, so 9 slots cover a full
    // two-port.
    std::array<double, 9> values{};
    // Values gathered so far for the current point, its frequency included. 0 means the next data
    // line starts a point.
    int have = 0;
    long point_line = 0;
    // Quoted frequency words kept only for messages about frequencies that do not increase.
    std::string frequency_text, last_frequency_text;
    long last_point_line = 0;

    long noise_first = 0, noise_last = 0;

    bool fail(long line, std::string message) {
        error = {line, std::move(message)};
        return false;
    }

    bool done() const { return at == stage::ended; }

    // Parses a word and, on failure, records the error at `line`; the caller only has to return
    // false.
    std::optional<double> value(std::string_view word, long line) {
        const auto v = decimal(word, why);
        if (!v) fail(line, why);
        return v;
    }

    bool too_long(long number) {
        return fail(number, "the line is longer than " + std::to_string(touchstone_max_line) +
                                " characters");
    }

    bool line(std::string_view raw, long number) {
        // The byte-order mark that some editors put first is no part of the text.
        if (number == 1 && raw.starts_with(byte_order_mark))
            raw.remove_prefix(byte_order_mark.size());
        // Dropping the CR lets CRLF files be read like LF files, and keeps the CR out of the
        // length check below.
        if (raw.ends_with('\r')) raw.remove_suffix(1);
        if (raw.size() > touchstone_max_line) return too_long(number);
        // The comment is cut off before trimming, so a line that holds only a comment is empty and
        // is passed over.
        const std::string_view text = trim(raw.substr(0, raw.find('!')));
        // After [End], every remaining line is ignored whatever it holds.
        if (text.empty() || at == stage::ended) return true;
        if (at == stage::information) {
            // Inside an information block only [End Information] counts; every other line, even
            // another keyword, is skipped.
            if (text.starts_with('[') && folded(text) == "[end information]") at = stage::keywords;
            return true;
        }
        if (text.starts_with('[')) return keyword(text, number);
        if (text.starts_with('#')) return option(text.substr(1), number);
        split(text, words);
        switch (at) {
            // A data line before any keyword or option line marks a 1.1 file with no option line.
            case stage::start: at = stage::network; return data_line(number);
            case stage::keywords: return fail(number, "a data line before [Network Data]");
            case stage::reference: return reference_values(number);
            case stage::network: return data_line(number);
            case stage::noise: return noise_line(number, false);
            case stage::information:
            case stage::ended: break;
        }
        return true;
    }

    // --- keywords (version 2.0) ---

    bool keyword(std::string_view text, long number) {
        const std::size_t close = text.find(']');
        if (close == npos) return fail(number, "a keyword without its closing ']'");
        const std::string_view written = text.substr(0, close + 1);
        // The key is the text between the brackets, folded, and it is compared with lower-case
        // names. "[Number of Ports] 2" gives close = 16, key "number of ports" and words ["2"].
        const std::string key = folded(text.substr(1, close - 1));
        split(text.substr(close + 1), words);
        if (at == stage::start) {
            if (key != "version")
                return fail(number, "a Touchstone 2.0 file begins with [Version], not with " +
                                        quoted(written));
            // The version must be the only word after the keyword and must equal 2.0 as a number.
            const auto v = words.size() == 1 ? decimal(words[0], why) : std::nullopt;
            if (!v || *v != 2.0)
                return fail(number, "Touchstone version " +
                                        (words.empty() ? "''" : quoted(words[0])) +
                                        " is not read: only versions 1.1 and 2.0 are");
            v2 = true;
            layout.version = "2.0";
            at = stage::keywords;
            return true;
        }
        if (!v2)
            return fail(number, quoted(written) +
                                    " is a keyword of Touchstone 2.0, and this file does not "
                                    "begin with [Version] 2.0");
        // While [Reference] still needs impedances, any other keyword is a fault, reported with
        // the count given so far.
        if (at == stage::reference) return fail(number, references_missing());
        // Once the points have begun, only [Noise Data] and [End] are handled.
        if (at == stage::network || at == stage::noise) return data_keyword(key, written, number);

        if (key == "version") return fail(number, "a second [Version]");
        if (key == "number of ports") return number_of_ports(number);
        if (key == "two-port data order") return two_port_data_order(number);
        if (key == "number of frequencies")
            return count(frequencies_line, "[Number of Frequencies]", number, declared_points);
        if (key == "number of noise frequencies") {
            // The noise count is checked for form and said only once, but its value is not used.
            long unused = 0;
            return count(noise_frequencies_line, "[Number of Noise Frequencies]", number, unused);
        }
        if (key == "reference") {
            // Impedances may follow on the keyword's own line, so reference_values reads the words
            // left after the bracket at once.
            if (!once(reference_line, "[Reference]", number)) return false;
            if (ports_line == 0) return fail(number, "[Reference] before [Number of Ports]");
            references = 0;
            at = stage::reference;
            return reference_values(number);
        }
        if (key == "matrix format") return matrix_format(number);
        if (key == "mixed-mode order")
            return fail(number, "mixed-mode data is not read: only single-ended S-parameters are");
        if (key == "begin information") {
            // The stage is entered before once() checks for a repeat; a repeat still returns false
            // and stops the read.
            at = stage::information;
            return once(information_line, "[Begin Information]", number);
        }
        if (key == "network data") return network_data(number);
        if (key == "end information")
            return fail(number, "[End Information] without [Begin Information]");
        if (key == "noise data" || key == "end")
            return fail(number, quoted(written) + " before [Network Data]");
        return fail(number, quoted(written) + " is not a keyword of Touchstone 2.0");
    }

    // A keyword that is said once; `seen` keeps the line that said it.
    bool once(long& seen, const char* key, long number) {
        if (seen != 0)
            return fail(number, std::string("a second ") + key + " (the first is on line " +
                                    std::to_string(seen) + ")");
        seen = number;
        return true;
    }

    bool count(long& seen, const char* key, long number, long& into) {
        if (!once(seen, key, number)) return false;
        // Exactly one word, read as a whole number of 1 or more. "[Number of Ports] 0" and
        // "[Number of Ports] 1 2" both fail.
        const auto n = words.size() == 1 ? whole(words[0]) : std::nullopt;
        if (!n || *n < 1) return fail(number, std::string(key) + " takes one whole number above 0");
        into = *n;
        return true;
    }

    bool number_of_ports(long number) {
        long n = 0;
        if (!count(ports_line, "[Number of Ports]", number, n)) return false;
        // Counts of 1 and 2 are the only ones kept, so layout.ports is 1 or 2 from here on.
        if (n > 2)
            return fail(number, "a " + std::to_string(n) +
                                    "-port file: only one- and two-port files are read");
        layout.ports = int(n);
        return true;
    }

    bool two_port_data_order(long number) {
        if (!once(order_line, "[Two-Port Data Order]", number)) return false;
        const std::string order = words.size() == 1 ? folded(words[0]) : "";
        if (order != "12_21" && order != "21_12")
            return fail(number, "[Two-Port Data Order] is 12_21 or 21_12");
        order_12_21 = order == "12_21";
        return true;
    }

    bool matrix_format(long number) {
        if (!once(matrix_line, "[Matrix Format]", number)) return false;
        const std::string format = words.size() == 1 ? folded(words[0]) : "";
        if (format != "full" && format != "lower" && format != "upper")
            return fail(number, "[Matrix Format] is Full, Lower or Upper");
        matrix = format == "full"    ? triangle::full
                 : format == "lower" ? triangle::lower
                                     : triangle::upper;
        return true;
    }

    // Impedances of [Reference], on its line and the lines after it.
    bool reference_values(long number) {
        for (const std::string_view word : words) {
            // [Reference] requires [Number of Ports] first, so layout.ports is 1 or 2 here and the
            // index never passes 1. An extra word fails before it is read.
            if (references == layout.ports)
                return fail(number, "[Reference] gives one impedance for each port, " +
                                        std::to_string(layout.ports) + " in this file");
            const auto z = value(word, number);
            if (!z) return false;
            if (*z <= 0.0)
                return fail(number, "a reference impedance is a number of ohms above 0, not " +
                                        quoted(word));
            layout.reference[std::size_t(references++)] = *z;
        }
        // Once every port has its impedance, the keywords go on; until then the next lines keep
        // adding impedances.
        if (references == layout.ports) at = stage::keywords;
        return true;
    }

    std::string references_missing() const {
        return "[Reference] on line " + std::to_string(reference_line) + " gives " +
               std::to_string(references) + " of the " + std::to_string(layout.ports) +
               " impedances, one for each port";
    }

    bool network_data(long number) {
        if (ports_line == 0) return fail(number, "[Network Data] before [Number of Ports]");
        if (frequencies_line == 0)
            return fail(number, "[Network Data] before [Number of Frequencies]");
        // A triangle gives S21 and S12 as one pair, so only the full matrix needs the order.
        if (layout.ports == 2 && matrix == triangle::full && order_line == 0)
            return fail(number,
                        "a two-port file says its [Two-Port Data Order] (12_21 or 21_12) before "
                        "[Network Data]");
        begin_points();
        return true;
    }

    // [Noise Data] or [End] after [Network Data].
    bool data_keyword(const std::string& key, std::string_view written, long number) {
        // [Noise Data] closes the points: end_points checks the last point is whole and the count
        // matches before the stage changes.
        if (key == "noise data" && at == stage::network) {
            if (!end_points(number)) return false;
            at = stage::noise;
            noise_first = noise_last = number;
            return true;
        }
        if (key == "end") {
            // [End] straight after the points is checked like [Noise Data]. After noise data it
            // only closes the noise lines for the note.
            if (at == stage::network && !end_points(number)) return false;
            if (at == stage::noise) noise_last = number;
            at = stage::ended;
            return true;
        }
        return fail(number, quoted(written) + (at == stage::network ? " inside the network data"
                                                                    : " inside the noise data"));
    }

    // --- the option line ---

    bool option(std::string_view text, long number) {
        if (at == stage::reference) return fail(number, references_missing());
        if (at == stage::start) at = stage::network;  // a version 1.1 file
        // needed is above 0 once the points have begun. In a 2.0 file, stage network always has it
        // set, so any '#' there counts as late.
        const bool data_begun = at == stage::noise || (at == stage::network && (needed > 0));
        // A 2.0 file refuses a second or late option line. A 1.1 file keeps only its first one,
        // and notes the first ignored one for finish().
        if (option_line != 0 || data_begun) {
            if (v2)
                return fail(number, option_line != 0
                                        ? "a second option line (the first is on line " +
                                              std::to_string(option_line) + ")"
                                        : "the option line comes before [Network Data]");
            if (ignored_option_line == 0) ignored_option_line = number;
            return true;
        }
        option_line = number;
        // The flag tells read_option_line whether [Reference] has been given; the option line sets
        // the format and frequency unit in layout.
        if (!read_option_line(text, layout, reference_line == 0, words, why))
            return fail(number, why);
        return true;
    }

    // --- the points ---

    void begin_points() {
        const bool two = layout.ports == 2;
        // The frequency plus the pairs: 1 + 2 = 3 for a one-port, 1 + 4 × 2 = 9 for a full
        // two-port, and 1 + 3 × 2 = 7 for a triangle.
        needed = !two ? 3 : matrix == triangle::full ? 9 : 7;
        at = stage::network;
        // A one-port copies its impedance to port 2, so both entries of reference agree wherever
        // they are read.
        if (!two) layout.reference[1] = layout.reference[0];
        const auto& z = layout.reference;
        // The impedances are compared exactly with reference_ohm. Any difference makes every point
        // pass through renormalized.
        renormalize = z[0] != reference_ohm || (two && z[1] != reference_ohm);
        if (option_line == 0)
            summary.notes.push_back(
                "no option line: frequencies in GHz, S-parameters as magnitude and angle, "
                "50 ohm, as Touchstone takes them then");
        if (renormalize)
            summary.notes.push_back("S-parameters given at " +
                                    (two && z[0] != z[1] ? shortest(z[0]) + " ohm (port 1) and " +
                                                               shortest(z[1]) + " ohm (port 2)"
                                                         : shortest(z[0]) + " ohm") +
                                    " are renormalized to 50 ohm");
    }

    // A version 1.1 file's number of ports: by its name, or else by its
    // first data line.
    bool ports_of_v1(long number) {
        const long by_name = ports_by_name(name);
        // A nonzero count from the name is also used later, to explain in messages why the file is
        // read with that many ports.
        ports_from_name = by_name != 0;
        if (by_name > 2)
            return fail(number, "the file's name says " + std::to_string(by_name) +
                                    " ports: only one- and two-port files are read");
        const std::size_t n = words.size();
        if (by_name == 0 && n != 3 && n != 9)
            return fail(number,
                        "cannot tell a one-port from a two-port: the file's name does not end in "
                        ".s1p or .s2p, and its first data line has " +
                            std::to_string(n) + " values, not 3 or 9");
        // With no count in the name, a first line of 3 values gives a one-port and 9 a two-port. A
        // 1.1 file is never read as a triangle.
        layout.ports = by_name != 0 ? int(by_name) : n == 3 ? 1 : 2;
        begin_points();
        return true;
    }

    bool data_line(long number) {
        // The first data line of a 1.1 file settles the layout; in a 2.0 file needed is already
        // set by [Network Data].
        if (needed == 0 && !ports_of_v1(number)) return false;
        const std::size_t n = words.size();
        if (have == 0) {
            const auto f = value(words[0], number);
            if (!f) return false;
            values[0] = *f;
            // Frequencies are compared in hertz, so the unit of the option line does not matter.
            // An equal frequency counts as not increasing.
            const double hz = *f * layout.hz_per_unit;
            if (summary.points > 0 && !(hz > summary.last_frequency)) {
                // In a 1.1 two-port the noise data begins where the frequency falls back.
                if (!v2 && layout.ports == 2) {
                    at = stage::noise;
                    noise_first = number;
                    return noise_line(number, true);
                }
                return fail(number, "frequency " + quoted(words[0]) + " does not increase: line " +
                                        std::to_string(last_point_line) + " has " +
                                        last_frequency_text);
            }
            if (hz < 0.0) return fail(number, "a negative frequency " + quoted(words[0]));
            if (!std::isfinite(hz))
                return fail(number, "frequency " + quoted(words[0]) + " is out of range");
            // The check runs before the new point is read, so a count of 3 fails on the line that
            // starts point 4.
            if (v2 && summary.points == declared_points)
                return fail(number, "more points than the " + std::to_string(declared_points) +
                                        " of [Number of Frequencies]");
            // A starting line holds the frequency and whole pairs, so its count is odd: "1.0 0.5
            // 10" (3) starts a point, and "1.0 0.5" (2) is refused.
            if (n % 2 == 0)
                return fail(number,
                            "a point begins with its frequency and whole pairs of "
                            "values; this line has " +
                                std::to_string(n) + " values");
            point_line = number;
            frequency_text = quoted(words[0]);
        } else if (n % 2 != 0) {
            return fail(number, "the line goes on with the point of line " +
                                    std::to_string(point_line) +
                                    " and holds whole pairs of values, but has " +
                                    std::to_string(n) + " values" + by_its_name());
        }
        // A two-port needs 9 values: a first line of 5 leaves have = 5, and a next line of 6 would
        // make 11 and fails.
        if (std::size_t(have) + n > std::size_t(needed))
            return fail(
                number,
                "a point of this file has " + std::to_string(needed) +
                    " values (the frequency and " + counted(needed / 2, "pair") + "); " +
                    (have == 0 ? "this line has " + std::to_string(n)
                               : "with this line the point of line " + std::to_string(point_line) +
                                     " has " + std::to_string(std::size_t(have) + n)) +
                    by_its_name());
        // On a point's first line word 0 is the frequency, stored already, so the reading begins
        // at word 1.
        for (std::size_t k = have == 0 ? 1 : 0; k < n; ++k) {
            const auto v = value(words[k], number);
            if (!v) return false;
            // Values at odd indexes 1, 3, 5, 7 begin a pair. With have = 5 and k = 0, index 5 is
            // odd, so the check applies.
            const bool first_of_pair = (std::size_t(have) + k) % 2 == 1;
            if (first_of_pair && !pair_starts(*v, words[k], number)) return false;
            values[std::size_t(have) + k] = *v;
        }
        have += int(n);
        // The point is finished and passed on only when exactly `needed` values are in.
        return have == needed ? point() : true;
    }

    // Why a 1.1 file is read as it is, when its lines do not fit.
    std::string by_its_name() const {
        if (v2 || !ports_from_name) return "";
        return layout.ports == 1 ? " (a one-port file, by its name)"
                                 : " (a two-port file, by its name)";
    }

    // The magnitude, real part or dB value that begins a pair.
    bool pair_starts(double v, std::string_view word, long number) {
        if (layout.format == touchstone_format::ma && v < 0.0)
            return fail(number, "a magnitude cannot be negative: " + quoted(word));
        // A dB value is refused when 10^(v/20) overflows a double; for example 6200 dB gives
        // 10^310.
        if (layout.format == touchstone_format::db && !std::isfinite(std::pow(10.0, v / 20.0)))
            return fail(number, quoted(word) + " dB is out of range");
        return true;
    }

    bool point() {
        std::array<std::complex<double>, 4> c;
        // A pair is taken while its first index is below needed: k = 0..3 for 9 values, 0..2 for
        // 7, and only 0 for 3.
        for (std::size_t k = 0; 2 * k + 1 < std::size_t(needed); ++k)
            c[k] = pair_value(values[2 * k + 1], values[2 * k + 2], layout.format);
        s_parameters p;
        p.frequency = values[0] * layout.hz_per_unit;
        if (layout.ports == 1) {
            p.s11 = c[0];
        } else if (matrix == triangle::full) {
            p.s11 = c[0];
            (order_12_21 ? p.s12 : p.s21) = c[1];
            (order_12_21 ? p.s21 : p.s12) = c[2];
            p.s22 = c[3];
        } else {
            // A triangle of a reciprocal network's matrix: N11 N21 N22 or N11 N12 N22.
            p.s11 = c[0];
            // The off-diagonal pair fills both S21 and S12.
            p.s21 = p.s12 = c[1];
            p.s22 = c[2];
        }
        if (renormalize) {
            const auto& z = layout.reference;
            // A one-port gives reference_ohm as its second impedance, so only port 1 is changed.
            p = renormalized(p, {z[0], layout.ports == 2 ? z[1] : reference_ohm}, reference_ohm);
        }
        // Only a point that renormalizing pushed out of range can fail here, since each value was
        // finite when read. The fault is placed on the point's first line.
        if (!finite(p))
            return fail(point_line,
                        "the network of this point has no S-parameters at 50 ohm: it would "
                        "oscillate with 50 ohm ports");
        // have is cleared before the point is counted, so the next data line starts a new point.
        have = 0;
        if (++summary.points == 1) {
            summary.first_frequency = p.frequency;
            summary.first_point_line = point_line;
        }
        summary.last_frequency = p.frequency;
        last_frequency_text = frequency_text;
        last_point_line = point_line;
        // The sink is optional; with none, the file is still checked and the summary filled.
        if (sink) sink(p);
        return true;
    }

    // The end of the network data, at `number`: no point cut short, and as
    // many points as a 2.0 file declares.
    bool end_points(long number) {
        if (have > 0)
            return fail(number, "the point that begins on line " + std::to_string(point_line) +
                                    " is cut short: it has " + std::to_string(have) + " of its " +
                                    std::to_string(needed) + " values");
        if (v2 && summary.points != declared_points)
            return fail(number, "the network data has " + counted(summary.points, "point") +
                                    ", and [Number of Frequencies] says " +
                                    std::to_string(declared_points));
        // Zero points is a fault in 1.1 and 2.0 files alike, even when a 2.0 count matched.
        if (summary.points == 0) return fail(number, "no network data in the file");
        return true;
    }

    bool noise_line(long number, bool falls_back) {
        constexpr std::size_t noise_values = 5;
        // Noise lines are checked for form only: 5 numbers each, then thrown away.
        if (words.size() != noise_values)
            return fail(
                number,
                (falls_back ? "frequency " + quoted(words[0]) + " does not increase (line " +
                                  std::to_string(last_point_line) + " has " + last_frequency_text +
                                  "), and the line is no noise "
                                  "data either: "
                            : std::string()) +
                    "a noise data line has 5 values (frequency, minimum noise figure, "
                    "magnitude and angle of the best source reflection, noise "
                    "resistance), this one has " +
                    std::to_string(words.size()));
        for (const std::string_view word : words)
            if (!value(word, number)) return false;
        noise_last = number;
        return true;
    }

    bool finish(long lines) {
        switch (at) {
            case stage::start: return fail(0, "no network data in the file");
            case stage::keywords:
            case stage::information: return fail(lines, "the file ends before [Network Data]");
            case stage::reference: return fail(lines, references_missing());
            case stage::network:
                // A 1.1 file that held only an option line reaches network without ever setting
                // needed.
                if (needed == 0) return fail(0, "no network data in the file");
                if (!end_points(lines)) return false;
                break;
            case stage::noise:
            case stage::ended: break;
        }
        // Noise lines and a late option line of a 1.1 file do not fail the read; they leave notes
        // for the caller.
        if (noise_first != 0)
            summary.notes.push_back((v2 ? "[Noise Data] on lines " : "noise data on lines ") +
                                    std::to_string(noise_first) + "-" + std::to_string(noise_last) +
                                    " ignored");
        if (ignored_option_line != 0)
            summary.notes.push_back("the option line on line " +
                                    std::to_string(ignored_option_line) +
                                    " is ignored: only the first option line of a Touchstone 1.1 "
                                    "file counts, and before the data");
        return true;
    }
};

}  // namespace

bool read_touchstone(std::string_view name, std::string_view text, const touchstone_sink& sink,
                     touchstone_summary& summary, read_error& error) {
    // The summary is cleared first, so nothing from an earlier file remains in it.
    summary = {};
    scanner s{name, sink, summary, error};
    long number = 0;
    std::size_t pos = 0;
    // Reading stops at [End]; the lines after it are never looked at. An empty text goes straight
    // to finish, which reports no network data.
    while (pos < text.size() && !s.done()) {
        std::size_t end = text.find('\n', pos);
        // A last line without '\n' is still read, and a '\n' at the very end adds no empty line.
        if (end == npos) end = text.size();
        if (!s.line(text.substr(pos, end - pos), ++number)) return false;
        pos = end + 1;
    }
    return s.finish(number);
}

bool read_touchstone(std::string_view name, int fd, const touchstone_sink& sink,
                     touchstone_summary& summary, read_error& error) {
    summary = {};
    // A piece holds the longest line with its CR LF, and the first line with
    // a byte-order mark before it too: a piece without a line end holds a
    // line too long.
    constexpr std::size_t piece = touchstone_max_line + 2 + byte_order_mark.size();
    std::vector<char> buffer(piece);
    scanner s{name, sink, summary, error};
    long number = 0;
    std::size_t filled = 0;
    for (;;) {
        // Each read fills only the room behind the partial line kept from the last pass.
        const ssize_t n = ::read(fd, buffer.data() + filled, piece - filled);
        // A read cut off by a signal is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return s.fail(0, std::string("cannot read the file: ") + std::strerror(errno));
        filled += std::size_t(n);
        const std::string_view data(buffer.data(), filled);
        std::size_t pos = 0;
        for (;;) {
            const std::size_t end = data.find('\n', pos);
            if (end == npos) break;
            if (!s.line(data.substr(pos, end - pos), ++number)) return false;
            // After [End], finish is called at once and the rest of the file is never read.
            if (s.done()) return s.finish(number);
            pos = end + 1;
        }
        if (n == 0) {
            // At end of file, text left after the last '\n' is the final line, passed on without a
            // line end.
            if (pos < filled && !s.line(data.substr(pos), ++number)) return false;
            return s.finish(number);
        }
        // A full buffer with no '\n' holds a line longer than allowed, reported at the number that
        // line would have.
        if (pos == 0 && filled == piece) return s.too_long(++number);
        // The partial line moves to the front so the next read can complete it.
        std::memmove(buffer.data(), buffer.data() + pos, filled - pos);
        filled -= pos;
    }
}

}  // namespace brantover::tools
