// The grouped help of brantover-design, on CLI11's option groups.
#include "design_tool/option_groups.hpp"

#include <memory>

namespace brantover::design_tool {

namespace {

// Where an option's description starts: the names of most options fit
// before it, a longer one (the words of --response) has a line of its own.
constexpr std::size_t description_column = 30;

// `text` broken at spaces into lines of at most `width` columns (a word
// longer than that alone on its line); a line end in `text` is kept.
std::string wrapped(const std::string& text, std::size_t width) {
    std::string out, line;
    std::size_t from = 0;
    const auto end_line = [&] {
        out += line + '\n';
        line.clear();
    };
    while (from <= text.size()) {
        const std::size_t stop = text.find_first_of(" \n", from);
        const std::string word =
            text.substr(from, stop == std::string::npos ? std::string::npos : stop - from);
        if (!word.empty()) {
            if (!line.empty() && line.size() + 1 + word.size() > width) end_line();
            line += (line.empty() ? "" : " ") + word;
        }
        if (stop == std::string::npos) break;
        if (text[stop] == '\n') end_line();
        from = stop + 1;
    }
    if (!line.empty()) end_line();
    if (!out.empty()) out.pop_back();  // the caller ends the last line
    return out;
}

class grouped_help : public CLI::Formatter {
  public:
    grouped_help() { column_width(description_column); }

    std::string make_description(const CLI::App* app) const override {
        const std::string& d = app->get_description();
        return d.empty() ? d : wrapped(d, help_columns) + "\n\n";
    }

    // The positionals are in the groups: "Usage: tool [OPTIONS] [REPORT]".
    std::string make_usage(const CLI::App* app, std::string name) const override {
        std::string s = get_label("Usage") + ": " + name + " [" + get_label("OPTIONS") + "]";
        for (const CLI::App* group : app->get_subcommands({}))
            if (group->get_name().empty())
                for (const CLI::Option* opt :
                     group->get_options([](const CLI::Option* o) { return o->get_positional(); }))
                    s += " " + make_option_usage(opt);
        return s + "\n";
    }

    std::string make_option_desc(const CLI::Option* opt) const override {
        return wrapped(opt->get_description(), help_columns - get_column_width());
    }

    // An option group: its heading, then its positionals and options in the
    // order they were added.
    std::string make_expanded(const CLI::App* group) const override {
        std::string s =
            "\n" +
            wrapped(group->get_group() + " (" + group->get_description() + "):", help_columns) +
            "\n";
        for (const CLI::Option* opt : group->get_options())
            s += make_option(opt, opt->get_positional());
        return s;
    }
};

}  // namespace

void use_grouped_help(CLI::App& app) {
    app.formatter(std::make_shared<grouped_help>());
    // -h,--help and --version need nothing, and come first.
    for (CLI::Option* flag : {app.get_help_ptr(), app.get_version_ptr()})
        if (flag) flag->group("General");
}

CLI::App& add_option_group(CLI::App& app, const std::string& title, const std::string& needs) {
    CLI::App& group = *app.add_option_group(title, needs);
    // The group takes its parent's -h,--help; the parent's own serves.
    group.set_help_flag();
    return group;
}

std::optional<std::string> unmet_need(const std::vector<option_need>& needs) {
    for (const option_need& n : needs)
        if (n.option->count() > 0 && !n.met)
            return n.option->get_name() + " needs " + n.needs + ": " + n.why;
    return std::nullopt;
}

}  // namespace brantover::design_tool
