// The parts of a gnuplot session the tests look at: the data blocks by name,
// the blocks each panel draws, and the settings of a panel.
#pragma once

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "plot/thinning.hpp"

namespace brantover::plot::testing {

// The data blocks of a script by name ("$c1", "$u3"), one string per block.
inline std::map<std::string, std::string> data_blocks(const std::string& script) {
    std::map<std::string, std::string> blocks;
    const std::regex start("^(\\$[a-z][0-9]+) << EOD$");
    std::istringstream in(script);
    std::string line, name;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, start)) {
            name = m[1];
            blocks[name];
        } else if (line == "EOD") {
            name.clear();
        } else if (!name.empty()) {
            blocks[name] += line + "\n";
        }
    }
    return blocks;
}

// The points of a data block; a break is a point of NaNs.
inline std::vector<curve_point> points_of(const std::string& block) {
    std::vector<curve_point> points;
    std::istringstream in(block);
    for (std::string x, y; in >> x >> y;) points.push_back({std::stod(x), std::stod(y)});
    return points;
}

// For each panel, by its title up to a colon, the blocks its curves draw.
inline std::map<std::string, std::vector<std::string>> blocks_by_panel(const std::string& script) {
    std::map<std::string, std::vector<std::string>> drawn;
    std::string title;
    std::istringstream in(script);
    const std::regex title_line("^set title '([^:']*).*'$"), block("(\\$[a-z][0-9]+) using 1:2");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, title_line)) title = m[1];
        if (!line.starts_with("plot ")) continue;
        for (std::sregex_iterator it(line.begin(), line.end(), block), end; it != end; ++it)
            drawn[title].push_back((*it)[1]);
    }
    return drawn;
}

// The lines of the panel titled `title` (up to a colon), from its title to
// its plot command.
inline std::vector<std::string> panel_lines(const std::string& script, const std::string& title) {
    std::vector<std::string> lines;
    std::istringstream in(script);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("set title '")) {
            const std::string t = line.substr(11, line.size() - 12);
            inside = t == title || t.starts_with(title + ":");
        }
        if (inside) lines.push_back(line);
        if (inside && line.starts_with("plot ")) break;
    }
    return lines;
}

// The curve `k` (counted from 0) of the panel titled `title`: its line and
// its marks pointing up and down.
struct drawn_curve {
    std::vector<curve_point> line, above, below;
};
inline drawn_curve curve_of(const std::string& script, const std::string& title, std::size_t k) {
    const auto blocks = data_blocks(script);
    const auto panels = blocks_by_panel(script);
    std::vector<std::string> lines;
    for (const std::string& name : panels.at(title))
        if (name.starts_with("$c")) lines.push_back(name);
    const std::string n = lines.at(k).substr(2);
    const auto points = [&](const std::string& name) {
        const auto b = blocks.find(name);
        return b == blocks.end() ? std::vector<curve_point>{} : points_of(b->second);
    };
    return {points("$c" + n), points("$u" + n), points("$d" + n)};
}

// The y range the panel titled `title` is given; NaNs when it has none.
inline std::pair<double, double> yrange_of(const std::string& script, const std::string& title) {
    const std::regex range("set yrange \\[(.*):(.*)\\]");
    for (const std::string& line : panel_lines(script, title)) {
        std::smatch m;
        if (std::regex_match(line, m, range)) return {std::stod(m[1]), std::stod(m[2])};
    }
    return {NAN, NAN};
}

// The lines of the note under the picture, as gnuplot shows them.
inline std::vector<std::string> note_lines(const std::string& script) {
    const std::string start = "set label 1 '", end = "' at screen ";
    const std::size_t from = script.find(start);
    if (from == std::string::npos) return {};
    std::string text =
        script.substr(from + start.size(), script.find(end, from) - from - start.size());
    for (const auto& [spelled, plain] : {std::pair<std::string, std::string>{"'.\"\\n\".'", "\n"},
                                         std::pair<std::string, std::string>{"'.\"'\".'", "'"}})
        for (std::size_t at; (at = text.find(spelled)) != std::string::npos;)
            text.replace(at, spelled.size(), plain);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace brantover::plot::testing
