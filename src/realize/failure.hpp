// Why a realization failed: a reason in the words of the filter and its
// housing, with the settings that would help (or that are out of range) in
// their places. The library knows its settings, not how a tool lets its user
// give them: the tool names each one (an option of its command line, a field
// of a form) when it turns the failure into its one line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace brantover::realize {

enum class setting : std::uint8_t {
    line_impedance,
    theta0,
    bar_thickness,
    housing_height,
    tap_wire_diameter,
    conductivity,
    resonators,  // the filter's number of resonators
    design,      // bandpass or bandstop
};

// "line impedance", "theta0", "tap wire diameter", ...
const char* setting_name(setting s);

class failure {
  public:
    failure() = default;
    // A reason that names no setting.
    failure(std::string words);  // NOLINT(google-explicit-constructor)
    failure(const char* words);  // NOLINT(google-explicit-constructor)

    failure& operator+=(std::string words);
    failure& operator+=(setting s);
    failure& operator+=(const failure& more);

    bool empty() const { return parts_.empty(); }
    // The settings named, in order.
    std::vector<setting> settings() const;
    // The line, each setting as `name` names it, or by default in angle
    // brackets by setting_name ("<line impedance>").
    std::string text(const std::function<std::string(setting)>& name) const;
    std::string text() const;

  private:
    std::vector<std::variant<std::string, setting>> parts_;
};

failure operator+(failure f, std::string words);
failure operator+(failure f, const char* words);
failure operator+(failure f, setting s);
failure operator+(failure f, const failure& more);
failure operator+(std::string words, setting s);
failure operator+(const char* words, setting s);
failure operator+(std::string words, const failure& f);
failure operator+(const char* words, const failure& f);

}  // namespace brantover::realize
