// Panel ranges: their names on the command line, the files' passbands, and
// values beyond a range moved to its edge.
#include "plot/panel_range.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tools/tool_options.hpp"

namespace brantover::plot {

namespace {

struct named_panel {
    panel_role role;
    const char* name;
};

constexpr named_panel named_panels[] = {
    {panel_role::loss, "loss"},   {panel_role::passband, "detail"},
    {panel_role::vswr, "vswr"},   {panel_role::return_loss, "return-loss"},
    {panel_role::delay, "delay"}, {panel_role::phase, "phase"},
};

bool has_panel(const picture& p, panel_role role) {
    return std::any_of(p.panels.begin(), p.panels.end(),
                       [&](const picture_panel& panel) { return panel.role == role; });
}

// The frequencies a panel shows: the passband detail's own, or the picture's.
std::pair<double, double> x_range(const picture& p, const picture_panel& panel) {
    if (panel.detail && panel.x_to > panel.x_from) return {panel.x_from, panel.x_to};
    return {p.fmin, p.fmax};
}

// Runs `f` on each value of a curve drawn within [from, to]: its line's and
// its marks'.
template <typename F>
void each_value(const picture_curve& c, double from, double to, F f) {
    for (const curve_thinner* t : {&c.points, &c.at_or_above, &c.at_or_below})
        for (const curve_point& pt : t->points)
            if (!std::isnan(pt.value) && pt.frequency >= from && pt.frequency <= to)
                f(pt.frequency, pt.value);
}

// Whether a file's point at x lies in its passband: the highest loss of its
// bin within passband_depth of the best of all its bins.
bool in_passband(const picture_file& f, double best, double x) {
    const long bin = frequency_bin(f.bin_origin, f.bin_width, x);
    return bin >= 0 && bin < long(f.bin_loss.size()) &&
           f.bin_loss[std::size_t(bin)] >= best - passband_depth;
}

// The range of a delay or phase panel with a file's curves: the reports'
// curves whole and the files' points in their passbands, with a little room.
// False when the panel has no file's curve or nothing to take a range from.
bool passband_range(const picture& p, const picture_panel& panel, double& low, double& high) {
    const auto [from, to] = x_range(p, panel);
    low = INFINITY;
    high = -INFINITY;
    bool files = false;
    for (const picture_curve& c : panel.curves) {
        const picture_file* f = c.source == curve_source::file ? &p.files[c.index] : nullptr;
        files = files || f != nullptr;
        double best = -INFINITY;
        if (f && !f->bin_loss.empty())
            best = *std::max_element(f->bin_loss.begin(), f->bin_loss.end());
        each_value(c, from, to, [&](double x, double v) {
            if (f && !in_passband(*f, best, x)) return;
            low = std::min(low, v);
            high = std::max(high, v);
        });
    }
    if (!files || !(low <= high)) return false;
    const double room = high > low ? 0.05 * (high - low) : std::max(1.0, 0.05 * std::abs(high));
    low -= room;
    high += room;
    return true;
}

bool beyond(const picture& p, const picture_panel& panel, double low, double high) {
    const auto [from, to] = x_range(p, panel);
    bool any = false;
    for (const picture_curve& c : panel.curves)
        each_value(c, from, to, [&](double, double v) { any = any || v < low || v > high; });
    return any;
}

// Values of a curve beyond [low, high] leave its line, which is broken there,
// and become marks at the edge they are beyond, where the panel shows them;
// marks at the report's limits beyond it move to its edge alike.
void clip(picture_curve& c, double low, double high, double from, double to) {
    for (auto [marks, clipped] :
         {std::pair{&c.at_or_above, &c.clipped_above}, std::pair{&c.at_or_below, &c.clipped_below}})
        for (curve_point& pt : marks->points)
            if (pt.value < low || pt.value > high) {
                pt.value = std::clamp(pt.value, low, high);
                ++*clipped;
            }
    std::vector<curve_point> line;
    line.reserve(c.points.points.size());
    for (const curve_point& pt : c.points.points) {
        if (std::isnan(pt.value) || (pt.value >= low && pt.value <= high)) {
            line.push_back(pt);
            continue;
        }
        if (!line.empty() && !std::isnan(line.back().value)) line.push_back({NAN, NAN});
        if (pt.frequency < from || pt.frequency > to) continue;
        const bool above = pt.value > high;
        (above ? c.at_or_above : c.at_or_below)
            .points.push_back({pt.frequency, above ? high : low});
        ++(above ? c.clipped_above : c.clipped_below);
    }
    c.points.points = std::move(line);
}

// Why picture `p` has no panel of `role`; empty when it has one.
std::string missing_panel(const picture& p, panel_role role) {
    if (has_panel(p, role)) return {};
    const bool both = std::any_of(p.reports.begin(), p.reports.end(), [](const picture_report& r) {
        return r.header.table == report_design::both;
    });
    const bool vswr = role == panel_role::vswr;
    switch (role) {
        case panel_role::passband:
            if (p.reports.empty())
                return "Touchstone files drawn alone have no passband detail: a file names no band";
            return "a comparison draws no passband detail";
        case panel_role::vswr:
        case panel_role::return_loss:
            if (p.reports.empty()) return "Touchstone files drawn alone show VSWR, not return loss";
            if (both) return "a report of both designs has no VSWR or return loss";
            if (p.comparison)
                return std::string("none of the compared reports gives ") +
                       (vswr ? "VSWR" : "return loss");
            return "report " + std::to_string(p.reports[0].number) + " gives " +
                   (vswr ? "return loss, not VSWR" : "VSWR, not return loss");
        default: return "the picture has no such panel";
    }
}

}  // namespace

const char* panel_name(panel_role role) {
    for (const named_panel& n : named_panels)
        if (n.role == role) return n.name;
    return "";
}

std::string panel_names() {
    std::string s;
    for (const named_panel& n : named_panels) s += (s.empty() ? "" : ", ") + std::string(n.name);
    return s;
}

bool parse_range(const std::string& text, panel_range& range, std::string& error) {
    const std::size_t equals = text.find('=');
    const std::size_t comma = text.find(',', equals == std::string::npos ? 0 : equals);
    if (equals == std::string::npos || comma == std::string::npos ||
        text.find(',', comma + 1) != std::string::npos) {
        error = "--range needs PANEL=LOW,HIGH such as delay=0,60, not '" + text + "'";
        return false;
    }
    const std::string name = text.substr(0, equals);
    const auto* named = std::find_if(std::begin(named_panels), std::end(named_panels),
                                     [&](const named_panel& n) { return name == n.name; });
    if (named == std::end(named_panels)) {
        error = "--range: no panel '" + name + "'; the panels are " + panel_names();
        return false;
    }
    range.role = named->role;
    for (auto [part, value] : {std::pair{text.substr(equals + 1, comma - equals - 1), &range.low},
                               std::pair{text.substr(comma + 1), &range.high}}) {
        const auto v = tools::decimal_real(part);
        if (!v) {
            error = "--range " + name + ": LOW and HIGH must be finite numbers, not '" + part + "'";
            return false;
        }
        *value = *v;
    }
    if (!(range.low < range.high)) {
        error = "--range " + text + ": LOW must be below HIGH";
        return false;
    }
    if (range.role == panel_role::vswr && !(range.low > 0.0)) {
        error = "--range " + text + ": the VSWR panel has a log scale, LOW must be above 0";
        return false;
    }
    return true;
}

bool give_ranges(picture& p, const std::vector<panel_range>& ranges, std::string& error) {
    for (const panel_range& r : ranges) {
        if (const std::string why = missing_panel(p, r.role); !why.empty()) {
            error = std::string("--range ") + panel_name(r.role) + ": " + why;
            return false;
        }
        for (picture_panel& panel : p.panels)
            if (panel.role == r.role) {
                panel.scale = panel_scale::given;
                panel.y_low = r.low;
                panel.y_high = r.high;
            }
    }
    return true;
}

void scale_panels(picture& p) {
    for (picture_panel& panel : p.panels) {
        double low = 0.0, high = 0.0;
        if (panel.scale == panel_scale::automatic &&
            (panel.role == panel_role::delay || panel.role == panel_role::phase) &&
            passband_range(p, panel, low, high) && beyond(p, panel, low, high)) {
            panel.scale = panel_scale::passbands;
            panel.y_low = low;
            panel.y_high = high;
        }
        if (panel.scale == panel_scale::automatic) continue;
        const auto [from, to] = x_range(p, panel);
        for (picture_curve& c : panel.curves) clip(c, panel.y_low, panel.y_high, from, to);
    }
}

long points_clipped(const picture& p) {
    long n = 0;
    for (const picture_panel& panel : p.panels)
        for (const picture_curve& c : panel.curves) n += c.clipped_above + c.clipped_below;
    return n;
}

}  // namespace brantover::plot
