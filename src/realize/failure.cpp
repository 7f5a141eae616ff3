/*
 * Builds a failure's line as an ordered list of parts, each either words or a setting, so that a
 * tool can name each setting its own way when it renders the line. The += operators append parts
 * and merge a new piece of words into a trailing piece of words, and the free + operators are
 * built on them. settings() picks out the named settings, and text() joins the parts, turning each
 * setting into a name.
 */
#include "realize/failure.hpp"

namespace brantover::realize {

// Empty words store no part, so empty() stays true for failure("").
failure::failure(std::string words) {
    if (!words.empty()) parts_.emplace_back(std::move(words));
}

failure::failure(const char* words) : failure(std::string(words)) {}

failure& failure::operator+=(std::string words) {
    if (words.empty()) return *this;
    // Words that follow words join the same string. For example, "raise " + "the " +
    // setting::theta0 gives two parts: "raise the " and theta0.
    if (!parts_.empty() && std::holds_alternative<std::string>(parts_.back()))
        std::get<std::string>(parts_.back()) += words;
    else
        parts_.emplace_back(std::move(words));
    return *this;
}

failure& failure::operator+=(setting s) {
    parts_.emplace_back(s);
    return *this;
}

// Goes through += part by part, so leading words in `more` merge with trailing words here.
failure& failure::operator+=(const failure& more) {
    for (const auto& part : more.parts_) {
        if (const auto* words = std::get_if<std::string>(&part))
            *this += *words;
        else
            *this += std::get<setting>(part);
    }
    return *this;
}

std::vector<setting> failure::settings() const {
    std::vector<setting> named;
    for (const auto& part : parts_)
        if (const auto* s = std::get_if<setting>(&part)) named.push_back(*s);
    return named;
}

std::string failure::text(const std::function<std::string(setting)>& name) const {
    std::string line;
    for (const auto& part : parts_) {
        if (const auto* words = std::get_if<std::string>(&part))
            line += *words;
        else
            line += name(std::get<setting>(part));
    }
    return line;
}

std::string failure::text() const {
    // For example, the setting tap_wire_diameter renders as "<tap wire diameter>".
    return text([](setting s) { return "<" + std::string(setting_name(s)) + ">"; });
}

const char* setting_name(setting s) {
    switch (s) {
        case setting::line_impedance: return "line impedance";
        case setting::theta0: return "theta0";
        case setting::bar_thickness: return "bar thickness";
        case setting::housing_height: return "housing height";
        case setting::tap_wire_diameter: return "tap wire diameter";
        case setting::conductivity: return "conductivity";
        case setting::resonators: return "resonators";
        case setting::design: return "design";
    }
    // Reached only by a value outside the listed enumerators.
    return "";
}

failure operator+(failure f, std::string words) { return f += std::move(words); }
failure operator+(failure f, const char* words) { return f += std::string(words); }
failure operator+(failure f, setting s) { return f += s; }
failure operator+(failure f, const failure& more) { return f += more; }
// A C string is made a std::string first, and the overloads below that take one do the work.
failure operator+(const char* words, setting s) { return std::string(words) + s; }
failure operator+(std::string words, setting s) { return failure(std::move(words)) + s; }
failure operator+(std::string words, const failure& f) { return failure(std::move(words)) += f; }
failure operator+(const char* words, const failure& f) { return std::string(words) + f; }

}  // namespace brantover::realize
