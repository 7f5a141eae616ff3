// Reading the reports of a storage file back, line by line.
//
// A report begins at its date line. The header values are found by their
// labels, the kind of table by its title and column headings; the rule under
// the headings opens the table, and every line up to the closing rule must be
// a row of the table's layout. Lines between reports (the storage line, the
// empty line and the rule that begin each report) carry nothing to read.
//
// Each line is judged without its line end and its trailing blanks, and a
// line longer than longest_line by that alone, so that the reading of a text
// and the reading of a file in pieces see every line alike.
#include "tools/report_reader.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "report/report_columns.hpp"
#include "report/report_texts.hpp"
#include "tools/field_in_place.hpp"

namespace brantover::tools {

namespace {

namespace rt = report_text;

std::string_view trim_right(std::string_view s) {
    const std::size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

std::string_view trim(std::string_view s) {
    const std::size_t start = s.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view{} : trim_right(s.substr(start));
}

bool contains(std::string_view line, std::string_view text) {
    return line.find(text) != std::string_view::npos;
}

bool is_date_line(std::string_view line) { return trim(line).starts_with(rt::program); }

// The start of a date line, for the last line of a file cut inside it.
bool begins_date_line(std::string_view line) {
    const std::string_view text = trim(line);
    return !text.empty() && (text.starts_with(rt::program) || rt::program.starts_with(text));
}

bool is_rule(std::string_view line) {
    return line.size() == std::size_t(rt::rule_indent + rt::rule_length) &&
           line.find_first_not_of(' ') == std::size_t(rt::rule_indent) &&
           line.find_first_not_of('-', std::size_t(rt::rule_indent)) == std::string_view::npos;
}

// The characters printed in the field right after the label; the field may
// be cut short only where the line ends (trailing blanks of a text).
std::optional<std::string_view> after_label(std::string_view line, const rt::labelled_field& f) {
    const std::size_t at = line.find(f.label);
    if (at == std::string_view::npos) return std::nullopt;
    return line.substr(at + f.label.size(), std::size_t(f.w));
}

const char* const one_filter_names[] = {"frequency", "wavelength",          "loss", "time delay",
                                        "phase",     "VSWR or return loss", "F/Fo"};
const char* const both_filters_names[] = {"frequency",           "wavelength",     "bandpass loss",
                                          "bandpass time delay", "bandpass phase", "bandstop loss",
                                          "bandstop time delay", "bandstop phase"};

// Columns of a row of the table: to the end of its last field.
template <std::size_t N>
int row_length(const std::array<row_field, N>& layout) {
    return first_column(layout, N - 1) + layout[N - 1].w - 1;
}

// The fields of one row into `row` (already of N values), or a description
// of the first that is not there.
template <std::size_t N>
bool read_row(std::string_view line, const std::array<row_field, N>& layout,
              const char* const (&names)[N], bool with_numbers, std::vector<report_value>& row,
              std::string& why) {
    const int length = row_length(layout);
    if (line.size() != std::size_t(length)) {
        why = "a row of this table has " + std::to_string(length) + " columns, this line has " +
              std::to_string(line.size());
        return false;
    }
    int column = 1;
    for (std::size_t k = 0; k < N; ++k) {
        const std::string_view gap =
            line.substr(std::size_t(column - 1), std::size_t(layout[k].blanks));
        const int first = column + layout[k].blanks;
        const std::string_view field =
            line.substr(std::size_t(first - 1), std::size_t(layout[k].w));
        if (gap.find_first_not_of(' ') != std::string_view::npos ||
            !read_fixed_field_into(field, layout[k].w, layout[k].d, row[k], with_numbers)) {
            why = std::string(names[k]) + " field (columns " + std::to_string(first) + "-" +
                  std::to_string(first + layout[k].w - 1) + ") reads '" + std::string(field) +
                  "', not an F" + std::to_string(layout[k].w) + "." + std::to_string(layout[k].d) +
                  " number";
            return false;
        }
        column = first + layout[k].w;
    }
    return true;
}

enum class part : std::uint8_t { outside, head, table, skipped_table };

// What the head of the report being read has shown so far.
struct head_seen {
    bool response = false, flow = false, f0 = false, fhigh = false, bw = false;
    bool title = false, columns = false;
};

// One line as both readings see it.
struct line_seen {
    std::string_view text;  // without its line end and trailing blanks; its start when too long
    bool too_long = false;  // longer than longest_line: none of a report's lines
    bool ended = true;      // by a line feed; only the file's last line may lack one
};

// A line of at most a piece, as it is in the file (without the line feed).
line_seen seen_as(std::string_view raw, bool ended) {
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    const std::string_view text = trim_right(raw);
    return {text, text.size() > longest_line, ended};
}

bool same_value(const report_value& a, const report_value& b) {
    return a.shown == b.shown && a.text == b.text;
}

bool same_header(const report_header& a, const report_header& b) {
    return a.first_line == b.first_line && a.response == b.response && a.design == b.design &&
           same_value(a.flow, b.flow) && same_value(a.f0, b.f0) && same_value(a.fhigh, b.fhigh) &&
           same_value(a.bw, b.bw) && same_value(a.ripple, b.ripple) && same_value(a.qu, b.qu) &&
           same_value(a.poles, b.poles) && a.table == b.table && a.match == b.match;
}

struct scanner {
    const report_sink& sink;
    read_error& error;
    part at = part::outside;
    report_header current;
    head_seen seen;
    long reports = 0;  // reports whose table has opened
    long rows = 0;     // rows of the table being read
    std::vector<report_value> row;
    std::string why;

    scanner(const report_sink& s, read_error& e) : sink(s), error(e) {}

    bool fail(long line, std::string message) {
        error = {line, std::move(message), false};
        return false;
    }

    // For a second pass: what the first found of report `number`, if any.
    const report_summary* expected(long number) const {
        const auto* first = sink.same_as;
        return first && number >= 1 && number <= long(first->size())
                   ? &(*first)[std::size_t(number - 1)]
                   : nullptr;
    }
    bool changed(long line) {
        error = {line, "changed while it was read", true};
        return false;
    }

    // A header value in Fw.d (or Iw when d is 0 and `whole`) right after its label.
    bool header_number(std::string_view line, long number, const rt::labelled_field& f,
                       report_value& into, bool whole = false) {
        const auto field = after_label(line, f);
        const auto v = !field  ? std::nullopt
                       : whole ? read_whole_field(*field, f.w)
                               : read_fixed_field(*field, f.w, f.d);
        if (!v)
            return fail(number,
                        "malformed report header: no " +
                            (whole ? "I" + std::to_string(f.w)
                                   : "F" + std::to_string(f.w) + "." + std::to_string(f.d)) +
                            " value after '" + std::string(trim(f.label)) + "'");
        into = *v;
        return true;
    }

    // A header text (Aw) right after its label; its blanks are not part of it.
    bool header_text(std::string_view line, long number, const rt::labelled_field& f,
                     std::string& into) {
        const auto field = after_label(line, f);
        if (!field || trim(*field).empty())
            return fail(number, "malformed report header: nothing after '" +
                                    std::string(trim(f.label)) + "'");
        into = std::string(trim(*field));
        return true;
    }

    bool head_line(const line_seen& l, long number) {
        if (l.too_long) return true;  // no line of a header
        const std::string_view line = l.text;
        if (is_date_line(line))
            return fail(number, "a new report begins before the table of the report of line " +
                                    std::to_string(current.first_line));
        const std::string_view text = trim(line);
        if (is_rule(line) && seen.columns) return open_table(number);
        if (contains(line, rt::exhibiting)) {
            const std::size_t at = line.find(rt::exhibiting) + rt::exhibiting.size();
            current.response = std::string(trim(line.substr(at, std::size_t(rt::response_width))));
            seen.response = !current.response.empty();
        } else if (contains(line, rt::flow.label)) {
            seen.flow = header_number(line, number, rt::flow, current.flow) &&
                        header_text(line, number, rt::design, current.design);
            return seen.flow;
        } else if (contains(line, rt::f0.label)) {
            seen.f0 = header_number(line, number, rt::f0, current.f0) &&
                      header_number(line, number, rt::poles, current.poles, true);
            return seen.f0;
        } else if (contains(line, rt::fhigh.label)) {
            seen.fhigh = header_number(line, number, rt::fhigh, current.fhigh) &&
                         header_number(line, number, rt::ripple, current.ripple);
            return seen.fhigh;
        } else if (contains(line, rt::bw.label)) {
            seen.bw = header_number(line, number, rt::bw, current.bw) &&
                      header_number(line, number, rt::qu, current.qu);
            return seen.bw;
        } else if (contains(line, rt::bandpass_title) || contains(line, rt::bandstop_title)) {
            current.table = contains(line, rt::bandpass_title) ? report_design::bandpass
                                                               : report_design::bandstop;
            seen.title = true;
        } else if (text == rt::vswr_columns || text == rt::return_loss_columns) {
            current.match =
                text == rt::vswr_columns ? match_column::vswr : match_column::return_loss;
            seen.columns = true;
        } else if (contains(line, rt::bandpass_response) && contains(line, rt::bandstop_response)) {
            current.table = report_design::both;
            seen.title = seen.columns = true;
        }
        return true;
    }

    bool open_table(long number) {
        std::string missing;
        const auto need = [&](bool have, const char* what) {
            if (!have) missing += missing.empty() ? what : std::string(", ") + what;
        };
        need(seen.response, "response name");
        need(seen.flow, "Flow line");
        need(seen.f0, "Fo line");
        need(seen.fhigh, "Fhigh line");
        need(seen.bw, "BW line");
        need(seen.title, "table title");
        if (!missing.empty())
            return fail(number, "the report that begins on line " +
                                    std::to_string(current.first_line) +
                                    " has an incomplete header: no " + missing);
        ++reports;
        rows = 0;
        if (sink.same_as) {
            const report_summary* first = expected(reports);
            if (!first || !same_header(first->header, current)) return changed(number);
        }
        const bool wanted = !sink.table_opens || sink.table_opens(reports, current);
        at = wanted ? part::table : part::skipped_table;
        row.resize(row_size(current.table));
        return true;
    }

    // One more row of the table; a second pass finds no more than the first.
    bool count_row(long number) {
        ++rows;
        if (sink.same_as && rows > expected(reports)->rows) return changed(number);
        return true;
    }

    bool close_table(long number) {
        if (sink.same_as) {
            const report_summary* first = expected(reports);
            if (rows != first->rows || !first->complete) return changed(number);
        }
        if (sink.table_closes) sink.table_closes(reports, rows);
        at = part::outside;
        return true;
    }

    bool table_line(const line_seen& l, long number) {
        if (l.too_long) {
            const int length = current.table == report_design::both ? row_length(both_filters_row)
                                                                    : row_length(one_filter_row);
            return fail(number, "malformed table row: a row of this table has " +
                                    std::to_string(length) + " columns, this line has more than " +
                                    std::to_string(longest_line));
        }
        if (is_rule(l.text)) return close_table(number);
        const bool with_numbers = bool(sink.row);
        const bool ok =
            current.table == report_design::both
                ? read_row(l.text, both_filters_row, both_filters_names, with_numbers, row, why)
                : read_row(l.text, one_filter_row, one_filter_names, with_numbers, row, why);
        if (!ok) return fail(number, "malformed table row: " + why);
        if (!count_row(number)) return false;
        if (sink.row) sink.row(reports, row);
        return true;
    }

    // The last line of a file that ends inside a report, without its line
    // end: it may be cut anywhere, and then belongs to the cut report. In a
    // table it is never counted as a row (whole or not), so that a table
    // read and a table passed over count alike; the closing rule ends the
    // report whole. The start of another report there is still a fault.
    bool last_line_of_report(const line_seen& l, long number) {
        const bool another = !l.too_long && begins_date_line(l.text);
        if (at == part::head) {
            const bool ok = head_line(l, number);
            if (ok || error.changed || another) return ok;
            error = {};
            return true;
        }
        if (!l.too_long && is_rule(l.text)) return close_table(number);
        return another ? table_line(l, number) : true;
    }

    bool line(const line_seen& l, long number) {
        if (!l.ended && at != part::outside) return last_line_of_report(l, number);
        switch (at) {
            case part::outside:
                if (!l.too_long && (l.ended ? is_date_line(l.text) : begins_date_line(l.text))) {
                    current = report_header{};
                    current.first_line = number;
                    seen = head_seen{};
                    at = part::head;
                }
                return true;
            case part::head: return head_line(l, number);
            case part::table: return table_line(l, number);
            case part::skipped_table:
                if (!l.too_long && is_rule(l.text)) return close_table(number);
                return count_row(number);
        }
        return true;
    }

    bool finish(long lines) {
        long found = reports;
        if (at != part::outside) {
            // The file ends inside its last report: a run ended while storing it.
            const bool in_head = at == part::head;
            if (in_head) ++found;
            if (sink.same_as) {
                const report_summary* first = expected(found);
                if (!first || first->complete || first->header.first_line != current.first_line ||
                    (!in_head && first->rows != rows))
                    return changed(lines);
            }
            if (sink.report_cut) sink.report_cut(found, current, in_head ? 0 : rows);
        }
        if (sink.same_as && found != long(sink.same_as->size())) return changed(lines);
        if (found == 0) return fail(0, "no report in the file");
        return true;
    }
};

}  // namespace

bool read_stored_reports(std::string_view text, const report_sink& sink, read_error& error) {
    scanner s(sink, error);
    long number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        const bool ended = end != std::string_view::npos;
        const std::string_view raw = text.substr(pos, ended ? end - pos : std::string_view::npos);
        if (!s.line(seen_as(raw, ended), ++number)) return false;
        pos = ended ? end + 1 : text.size();
    }
    return s.finish(number);
}

namespace {

// A line longer than the reader's buffer, seen as its first piece and what
// the rest holds: the line is what the piece holds when the rest is blanks
// (and maybe the final CR), and too long otherwise.
struct long_line {
    std::string start;        // the piece without trailing blanks, when short enough
    std::string start_no_cr;  // the same for a line that ends right after the piece
    bool start_too_long = false, start_no_cr_too_long = false;
    bool any_rest = false;  // a byte of the line after the piece
    bool rest_not_blank = false;
    bool pending_cr = false;  // the rest so far ends in a CR, which may be the final one

    void begin(std::string_view piece) {
        *this = long_line{};
        const line_seen plain = {trim_right(piece), trim_right(piece).size() > longest_line, true};
        const line_seen no_cr = seen_as(piece, true);
        start_too_long = plain.too_long;
        if (!start_too_long) start = plain.text;
        start_no_cr_too_long = no_cr.too_long;
        if (!start_no_cr_too_long) start_no_cr = no_cr.text;
    }
    void more(std::string_view rest) {
        for (const char c : rest) {
            any_rest = true;
            if (pending_cr) rest_not_blank = true;
            pending_cr = c == '\r';
            if (c != ' ' && c != '\r') rest_not_blank = true;
        }
    }
    line_seen seen(bool ended) const {
        if (!any_rest) return {start_no_cr, start_no_cr_too_long, ended};
        if (rest_not_blank || start_too_long) return {std::string_view(start), true, ended};
        return {start, false, ended};
    }
};

}  // namespace

bool read_stored_reports(int fd, const report_sink& sink, read_error& error, std::size_t piece) {
    piece = std::max(piece, longest_line + 2);
    std::vector<char> buffer(piece);
    scanner s(sink, error);
    long number = 0;
    std::size_t filled = 0;
    bool in_long_line = false;
    long_line long_one;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data() + filled, piece - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return s.fail(0, std::string("cannot read the file: ") + std::strerror(errno));
        filled += std::size_t(n);
        const std::string_view data(buffer.data(), filled);
        std::size_t pos = 0;
        if (in_long_line) {
            const std::size_t end = data.find('\n');
            long_one.more(data.substr(0, end));
            if (end == std::string_view::npos) {
                if (n == 0) {
                    if (!s.line(long_one.seen(false), ++number)) return false;
                    return s.finish(number);
                }
                filled = 0;
                continue;
            }
            if (!s.line(long_one.seen(true), ++number)) return false;
            in_long_line = false;
            pos = end + 1;
        }
        for (;;) {
            const std::size_t end = data.find('\n', pos);
            if (end == std::string_view::npos) break;
            if (!s.line(seen_as(data.substr(pos, end - pos), true), ++number)) return false;
            pos = end + 1;
        }
        if (n == 0) {
            if (pos < filled && !s.line(seen_as(data.substr(pos), false), ++number)) return false;
            return s.finish(number);
        }
        if (pos == 0 && filled == piece) {
            long_one.begin(data);
            in_long_line = true;
            filled = 0;
            continue;
        }
        std::memmove(buffer.data(), buffer.data() + pos, filled - pos);
        filled -= pos;
    }
}

bool read_reports(std::string_view text, std::vector<stored_report>& reports, read_error& error) {
    report_sink sink;
    sink.table_opens = [&](long, const report_header& header) {
        reports.push_back({header, {}, true});
        return true;
    };
    sink.row = [&](long, const std::vector<report_value>& row) {
        reports.back().rows.push_back(row);
    };
    sink.report_cut = [&](long number, const report_header& header, long) {
        if (long(reports.size()) < number) reports.push_back({header, {}, true});
        reports.back().complete = false;
    };
    return read_stored_reports(text, sink, error);
}

}  // namespace brantover::tools
