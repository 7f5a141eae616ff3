// Several reports of one file on the same panels.
//
// Each report gets a colour; its band edges are dashed in that colour. A
// curve is named in the key by what differs between the reports' headers
// (response, design, Fo, BW, poles, ripple, unloaded Q); what they share
// goes into the title.
#include <algorithm>

#include "plot/plot_script.hpp"

namespace brantover::plot {

namespace {

// The header items a comparison can tell reports apart by.
std::vector<std::string> items(const report_header& h) {
    // A Q shown as a number loses a trailing point, so "250." reads "Q = 250". Response and design
    // must stay first and second for the merge in comparison_picture.
    std::string qu = h.qu.text;
    if (h.qu.shown == shown_as::number && qu.ends_with('.')) qu.pop_back();
    return {h.response,
            h.design,
            "Fo = " + h.f0.text + " MHz",
            "BW = " + h.bw.text + " MHz",
            "n = " + h.poles.text,
            "ripple = " + h.ripple.text + " dB",
            "Q = " + qu};
}

// Places `between` only between parts: {"a", "b"} with ", " gives "a, b", and no parts give "".
std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string s;
    for (const auto& p : parts) s += (s.empty() ? "" : between) + p;
    return s;
}

// Lists the report numbers: 3 alone gives "3", 3 and 5 give "3 and 5", and 3, 5 and 8 give "3, 5
// and 8".
std::string numbers(const std::vector<std::pair<long, report_summary>>& reports) {
    std::string s;
    for (std::size_t k = 0; k < reports.size(); ++k)
        s += (k == 0                    ? ""
              : k + 1 == reports.size() ? " and "
                                        : ", ") +
             std::to_string(reports[k].first);
    return s;
}

}  // namespace

// Indices past the table wrap round, so k and k + curve_colours share a colour; their curves
// differ by dash type instead.
const char* curve_colour(std::size_t k) {
    static const char* const colours[curve_colours] = {"#1f5fa8", "#c0392b", "#2e8b57", "#8e44ad",
                                                       "#d35400", "#16a085", "#7f8c8d", "#b7950b"};
    return colours[k % curve_colours];
}

std::string kind_of_table(const report_header& h) {
    return h.table == report_design::both ? "a table of both designs" : "a one-filter table";
}

// reports must hold at least one entry, since the first report's items and table kind are read
// without a check.
picture comparison_picture(const std::string& file_name,
                           const std::vector<std::pair<long, report_summary>>& reports) {
    picture p;
    p.comparison = true;
    const std::size_t n = reports.size();

    // What differs names each curve; what all share goes into the title.
    std::vector<std::vector<std::string>> all;
    for (const auto& r : reports) all.push_back(items(r.second.header));
    std::vector<std::string> shared;
    std::vector<std::vector<std::string>> differing(n);
    std::vector<bool> alike;
    // Each report gives its items in the same order, so index i compares one item across all
    // reports. An item equal in all of them is kept once as shared; otherwise each report's value
    // goes into its own legend.
    for (std::size_t i = 0; i < all[0].size(); ++i) {
        const bool same =
            std::all_of(all.begin(), all.end(), [&](const auto& a) { return a[i] == all[0][i]; });
        for (std::size_t k = 0; k < n; ++k)
            if (!same) differing[k].push_back(all[k][i]);
        if (same) shared.push_back(all[0][i]);
        alike.push_back(same);
    }
    // "Tchebyscheff Bandpass filters" when both are shared.
    if (alike[0] && alike[1]) {
        shared[0] += " " + shared[1] + " filters";
        shared.erase(shared.begin() + 1);
    }
    std::vector<std::string> legends;
    for (std::size_t k = 0; k < n; ++k) legends.push_back(joined(differing[k], ", "));
    // Reports alike in their headers (re-runs over other frequencies) are
    // told apart by their numbers.
    bool unique = true;
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = k + 1; j < n; ++j) unique = unique && legends[k] != legends[j];
    // A legend that is empty (one report, or headers alike) or repeated falls back to the report
    // number. Identical headers in reports 3 and 5 give "report 3" and "report 5". Fo of 100, 100
    // and 200 MHz give "report 1: Fo = 100 MHz" and so on.
    if (!unique ||
        std::any_of(legends.begin(), legends.end(), [](const std::string& l) { return l.empty(); }))
        for (std::size_t k = 0; k < n; ++k)
            legends[k] = "report " + std::to_string(reports[k].first) +
                         (legends[k].empty() ? "" : ": " + legends[k]);

    // The shared items under the title, a few to a line.
    p.title = (n == 1 ? "Report " : "Reports ") + numbers(reports) + " of " + file_name;
    std::string line;
    for (const std::string& item : shared) {
        // A line is closed once the next item would take it past 64 characters; an item longer
        // than that still gets a line to itself.
        if (!line.empty() && line.size() + item.size() > 64) {
            p.title += "\n" + line;
            line.clear();
        }
        line += (line.empty() ? "" : ",  ") + item;
    }
    if (!line.empty()) p.title += "\n" + line;

    for (std::size_t k = 0; k < n; ++k) {
        const report_summary& s = reports[k].second;
        p.reports.push_back({reports[k].first, s.header, s.rows,
                             rows_per_group(s.rows, curve_pixels), curve_colour(k)});
    }

    // Every curve of report k takes that report's colour and row grouping. Reports past the colour
    // table repeat the colours with the next dash type.
    const auto curve = [&](std::size_t k, std::size_t column, const std::string& what,
                           const std::string& legend_end, int dashtype) {
        picture_curve c;
        c.index = k;
        c.column = column;
        c.name = "report " + std::to_string(reports[k].first) + " " + what;
        c.legend = legends[k] + legend_end;
        c.colour = p.reports[k].colour;
        c.dashtype = dashtype + int(k / curve_colours);
        c.phase = column == col::phase || column == col::bs_phase;
        c.points.group_rows = c.at_or_above.group_rows = c.at_or_below.group_rows =
            p.reports[k].group_rows;
        return c;
    };
    // Only the first report's table kind is read. A table of both designs gives the three paired
    // panels and returns early, with no VSWR or return-loss panel.
    const bool both = reports[0].second.header.table == report_design::both;
    if (both) {
        // Bandstop curves dashed, beside the solid bandpass curve of the same filter.
        const auto pair_panel = [&](const char* title, const char* ylabel, panel_role role,
                                    const char* what, std::size_t bp, std::size_t bs) {
            picture_panel panel{title, ylabel, false, role, {}};
            for (std::size_t k = 0; k < n; ++k) {
                panel.curves.push_back(
                    curve(k, bp, std::string("bandpass ") + what, ", bandpass", 1));
                panel.curves.push_back(
                    curve(k, bs, std::string("bandstop ") + what, ", bandstop", 3));
            }
            return panel;
        };
        p.panels = {
            pair_panel("Loss", "Loss (dB)", panel_role::loss, "loss", col::bp_loss, col::bs_loss),
            pair_panel("Time Delay", "Time delay (ns)", panel_role::delay, "time delay",
                       col::bp_delay, col::bs_delay),
            pair_panel("Phase", "Phase (degrees)", panel_role::phase, "phase", col::bp_phase,
                       col::bs_phase)};
        return p;
    }
    const auto panel_of = [&](const char* title, const char* ylabel, bool log_y, panel_role role,
                              std::size_t column, const char* what, auto wanted) {
        picture_panel panel{title, ylabel, log_y, role, {}};
        for (std::size_t k = 0; k < n; ++k)
            if (wanted(reports[k].second.header))
                panel.curves.push_back(curve(k, column, what, "", 1));
        return panel;
    };
    const auto every = [](const report_header&) { return true; };
    const auto vswr = [](const report_header& h) { return h.match == match_column::vswr; };
    const auto return_loss = [](const report_header& h) {
        return h.match == match_column::return_loss;
    };
    p.panels.push_back(
        panel_of("Loss", "Loss (dB)", false, panel_role::loss, col::loss, "loss", every));
    // VSWR and return loss are never mixed on one panel.
    const picture_panel vswr_panel =
        panel_of("VSWR", "VSWR", true, panel_role::vswr, col::match, "VSWR", vswr);
    const picture_panel rl_panel =
        panel_of("Return Loss", "Return loss (dB)", false, panel_role::return_loss, col::match,
                 "return loss", return_loss);
    // A panel with no curves is dropped. Reports all showing VSWR give Loss, VSWR, Time Delay and
    // Phase; a mix of both kinds gives five panels.
    if (!vswr_panel.curves.empty()) p.panels.push_back(vswr_panel);
    if (!rl_panel.curves.empty()) p.panels.push_back(rl_panel);
    p.panels.push_back(panel_of("Time Delay", "Time delay (ns)", false, panel_role::delay,
                                col::delay, "time delay", every));
    p.panels.push_back(
        panel_of("Phase", "Phase (degrees)", false, panel_role::phase, col::phase, "phase", every));
    return p;
}

}  // namespace brantover::plot
