// Whether a cross-section can be solved: every rod inside and apart.
#include <cmath>
#include <string>

#include "crosssection/cross_section.hpp"

namespace brantover::crosssection {

namespace {

bool positive(double v) { return std::isfinite(v) && v > 0.0; }

std::string rod_name(std::size_t i) { return "rod " + std::to_string(i + 1); }

}  // namespace

bool check_cross_section(const cross_section& s, std::string& error) {
    if (!positive(s.width) || !positive(s.height)) {
        error = "the housing needs a positive width and height";
        return false;
    }
    if (s.x.empty() || s.x.size() != s.size.size()) {
        error = "the cross-section needs one size for each rod, and at least one rod";
        return false;
    }
    if (s.x.size() > 64) {
        error = "at most 64 rods";
        return false;
    }
    const bool bars = s.shape == rod_shape::bar;
    if (bars &&
        (!std::isfinite(s.bar_thickness) || s.bar_thickness < 0.0 || s.bar_thickness >= s.height)) {
        error = "the bars' thickness must be at least 0 and below the housing height";
        return false;
    }
    for (std::size_t i = 0; i < s.x.size(); ++i) {
        if (!positive(s.size[i]) || !std::isfinite(s.x[i])) {
            error = rod_name(i) + " needs a positive size and a finite position";
            return false;
        }
        if (!bars && s.size[i] >= s.height) {
            error = rod_name(i) + " does not fit between the covers";
            return false;
        }
        if (s.x[i] - s.size[i] / 2.0 <= 0.0 || s.x[i] + s.size[i] / 2.0 >= s.width) {
            error = rod_name(i) + " does not fit between the side walls";
            return false;
        }
        if (i > 0 && s.x[i] - s.x[i - 1] <= (s.size[i] + s.size[i - 1]) / 2.0) {
            error = rod_name(i - 1) + " touches " + rod_name(i);
            return false;
        }
    }
    return true;
}

}  // namespace brantover::crosssection
