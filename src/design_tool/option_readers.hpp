// How brantover-design reads the values of its options: words from a table
// in any case, numbers in decimal only, each refused by the option's name.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

namespace brantover::design_tool {

// An option whose value is one of the words of `table`, in any case; a
// wrong word is named with the words allowed.
template <typename T>
CLI::Option* add_word_option(CLI::App& app, const std::string& name, std::string& word,
                             const std::vector<std::pair<std::string, T>>& table,
                             const std::string& description) {
    std::vector<std::string> words;
    std::string spellings;
    for (const auto& entry : table) {
        words.push_back(entry.first);
        spellings += (spellings.empty() ? "" : "|") + entry.first;
    }
    return app.add_option(name, word, description)
        ->transform(CLI::IsMember(words, CLI::ignore_case).description(""))
        ->type_name(spellings);
}

// What the word read by add_word_option names (the first entry for none).
template <typename T>
T meaning(const std::vector<std::pair<std::string, T>>& table, const std::string& word) {
    for (const auto& entry : table)
        if (entry.first == word) return entry.second;
    return table.front().second;
}

// A number option read in decimal only; any other text is refused by name.
CLI::Option* add_real_option(CLI::App& app, const std::string& name, double& into,
                             const std::string& description, const std::string& unit);

// A whole number in decimal digits within the range of int.
CLI::Option* add_whole_option(CLI::App& app, const std::string& name, int& into,
                              const std::string& description);

// The shortest text that reads back as `v`: 0.001, 1e-06, 2400.
std::string shortest_text(double v);

}  // namespace brantover::design_tool
