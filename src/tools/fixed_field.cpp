// Reading back the fields of a report: an Fw.d field is a right-aligned
// number with exactly d decimals, a row of asterisks, or the words for
// infinity and not-a-number; an Iw field is a right-aligned whole number or a
// row of asterisks.
#include <charconv>
#include <cmath>
#include <limits>

#include "tools/field_in_place.hpp"
#include "tools/stored_report.hpp"

namespace brantover::tools {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "-"? digits* "." digits{d}, with at least one digit.
bool is_fixed_point(std::string_view t, int d) {
    // "-.50" passes with d = 2 and "5." passes with d = 0, but "-." does not, because it has no
    // digit. A leading '+' is never accepted.
    std::size_t k = 0;
    if (k < t.size() && t[k] == '-') ++k;
    const std::size_t whole_start = k;
    while (k < t.size() && is_digit(t[k])) ++k;
    const std::size_t whole_digits = k - whole_start;
    if (k == t.size() || t[k] != '.') return false;
    ++k;
    const std::size_t decimals = t.size() - k;
    if (decimals != std::size_t(d)) return false;
    for (; k < t.size(); ++k)
        if (!is_digit(t[k])) return false;
    // For d = 0, this keeps "." and "-." from counting as numbers.
    return whole_digits + decimals > 0;
}

// "-"? digits+
bool is_whole_number(std::string_view t) {
    // A lone "-" or an empty text is rejected because no digit follows.
    std::size_t k = t.starts_with('-') ? 1 : 0;
    if (k == t.size()) return false;
    for (; k < t.size(); ++k)
        if (!is_digit(t[k])) return false;
    return true;
}

bool all_asterisks(std::string_view field) {
    // This is true for an empty field too. The callers check the width before calling, which keeps
    // empty fields out.
    return field.find_first_not_of('*') == std::string_view::npos;
}

// The field without its leading blanks.
std::string_view right_aligned(std::string_view field) {
    // An all-blank field gives an empty view, which no later test accepts. Trailing blanks are
    // kept, so a left-aligned field fails.
    const std::size_t start = field.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view{} : field.substr(start);
}

void set(report_value& into, shown_as shown, double value, std::string_view text) {
    into.shown = shown;
    into.value = value;
    // assign reuses the string's capacity, so a report_value read into again for each row does not
    // need a new allocation.
    into.text.assign(text.data(), text.size());
}

}  // namespace

bool read_fixed_field_into(std::string_view field, int w, int d, report_value& into,
                           bool with_number) {
    // The field must have exactly the width w, the blanks of its right alignment included.
    if (field.size() != std::size_t(w) || w <= 0) return false;
    // A row of asterisks is checked before anything else, so it is an overflow at every width and
    // never a number.
    if (all_asterisks(field)) {
        set(into, shown_as::overflow, 0.0, field);
        return true;
    }
    const std::string_view t = right_aligned(field);
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (t == "NaN") {
        set(into, shown_as::not_a_number, std::nan(""), t);
        return true;
    }
    if (t == "Inf" || t == "Infinity" || t == "-Inf" || t == "-Infinity") {
        set(into, shown_as::infinite, t[0] == '-' ? -inf : inf, t);
        return true;
    }
    // Numbers are accepted only with exactly d decimals. The text is then parsed only when its
    // value is wanted.
    if (!is_fixed_point(t, d)) return false;
    double v = 0.0;
    if (with_number) {
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // The whole trimmed text must be used by the parse.
        if (ec != std::errc{} || end != t.data() + t.size()) return false;
    }
    set(into, shown_as::number, v, t);
    return true;
}

std::optional<report_value> read_fixed_field(std::string_view field, int w, int d) {
    report_value v;
    // The one-off form: a fresh value, with its number parsed.
    if (!read_fixed_field_into(field, w, d, v, true)) return std::nullopt;
    return v;
}

std::optional<report_value> read_whole_field(std::string_view field, int w) {
    if (field.size() != std::size_t(w) || w <= 0) return std::nullopt;
    if (all_asterisks(field)) return report_value{shown_as::overflow, 0.0, std::string(field)};
    const std::string_view t = right_aligned(field);
    long n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // from_chars fails on a value beyond a long's range, which makes the field unreadable.
    // is_whole_number rejects forms that from_chars would take.
    if (!is_whole_number(t) || ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    return report_value{shown_as::number, double(n), std::string(t)};
}

}  // namespace brantover::tools
