// The words of a Touchstone line.
#include "tools/touchstone_words.hpp"

#include <charconv>
#include <cmath>
#include <numbers>

#include "tools/inert_text.hpp"

namespace brantover::tools::touchstone_words {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

void split(std::string_view text, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t k = 0;
    while (k < text.size()) {
        while (k < text.size() && blank(text[k])) ++k;
        const std::size_t start = k;
        while (k < text.size() && !blank(text[k])) ++k;
        if (k > start) words.push_back(text.substr(start, k - start));
    }
}

std::string folded(std::string_view text) {
    std::string s;
    for (const char c : trim(text)) {
        if (blank(c)) {
            if (!s.empty() && s.back() != ' ') s += ' ';
        } else {
            s += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
    }
    return s;
}

std::string quoted(std::string_view word) {
    constexpr std::size_t longest = 32;
    return "'" + one_line_text(word.substr(0, longest)) + (word.size() > longest ? "...'" : "'");
}

std::string counted(long n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string shortest(double v) {
    char buffer[32];
    return {buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr};
}

std::optional<double> decimal(std::string_view word, std::string& why) {
    std::string_view digits = word;
    if (digits.starts_with('+') && !digits.substr(1).starts_with('-')) digits.remove_prefix(1);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc::invalid_argument || end != digits.data() + digits.size()) {
        why = quoted(word) + " is not a number";
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range || !std::isfinite(v)) {
        why = quoted(word) + " is not a number in the range of the reader";
        return std::nullopt;
    }
    return v;
}

std::optional<long> whole(std::string_view word) {
    long v = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    return v;
}

long ports_by_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return 0;
    const std::string ending = folded(name.substr(dot + 1));
    if (ending.size() < 3 || ending.front() != 's' || ending.back() != 'p') return 0;
    const std::string_view digits = std::string_view(ending).substr(1, ending.size() - 2);
    const auto n = whole(digits);
    return n && *n >= 0 && digits.find_first_not_of("0123456789") == std::string_view::npos ? *n
                                                                                            : 0;
}

std::complex<double> pair_value(double a, double b, touchstone_format format) {
    if (format == touchstone_format::ri) return {a, b};
    const double magnitude = format == touchstone_format::ma ? a : std::pow(10.0, a / 20.0);
    const double angle = b * std::numbers::pi / 180.0;
    return {magnitude * std::cos(angle), magnitude * std::sin(angle)};
}

bool read_option_line(std::string_view text, touchstone_layout& layout, bool with_reference,
                      std::vector<std::string_view>& words, std::string& why) {
    const auto fail = [&](std::string message) {
        why = std::move(message);
        return false;
    };
    split(text, words);
    bool unit = false, parameter = false, format = false, resistance = false;
    const auto first = [&](bool& said, const char* what) {
        if (said) return fail(std::string("the option line gives two ") + what + "s");
        said = true;
        return true;
    };
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string w = folded(words[k]);
        if (w == "hz" || w == "khz" || w == "mhz" || w == "ghz") {
            if (!first(unit, "frequency unit")) return false;
            layout.hz_per_unit = w == "hz" ? 1.0 : w == "khz" ? 1e3 : w == "mhz" ? 1e6 : 1e9;
        } else if (w == "s") {
            if (!first(parameter, "parameter")) return false;
        } else if (w == "y" || w == "z" || w == "h" || w == "g") {
            return fail(std::string(1, char(w[0] - 'a' + 'A')) +
                        "-parameters are not read: only S-parameters are");
        } else if (w == "ri" || w == "ma" || w == "db") {
            if (!first(format, "format")) return false;
            layout.format = w == "ri"   ? touchstone_format::ri
                            : w == "ma" ? touchstone_format::ma
                                        : touchstone_format::db;
        } else if (w == "r") {
            if (!first(resistance, "reference impedance")) return false;
            if (k + 1 == words.size())
                return fail("R on the option line is not followed by an impedance");
            const auto z = decimal(words[++k], why);
            if (!z) return false;
            if (*z <= 0.0)
                return fail("a reference impedance is a number of ohms above 0, not " +
                            quoted(words[k]));
            if (with_reference) layout.reference = {*z, *z};
        } else {
            return fail(quoted(words[k]) +
                        " is no option: the option line gives a frequency unit (HZ, KHZ, MHZ, "
                        "GHZ), the parameter S, a format (RI, MA, DB) and R with the reference "
                        "impedance");
        }
    }
    return true;
}

}  // namespace brantover::tools::touchstone_words
