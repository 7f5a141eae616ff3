// The parts of a gnuplot session the tests look at: the data blocks by name,
// the blocks each panel draws, and the settings of a panel.
#pragma once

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

}  // namespace brantover::plot::testing
