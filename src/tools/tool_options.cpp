// The shared command-line handling of the companion tools, on CLI11.
#include "tools/tool_options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

#include "tools/inert_text.hpp"

namespace brantover::tools {

namespace {

// CLI11's messages may run over several lines; a tool's error is one.
std::string one_line(std::string_view message) {
    // Turns each line break into a space and then drops trailing spaces, so "bad\nvalue\n" becomes
    // "bad value".
    std::string s(message);
    std::replace(s.begin(), s.end(), '\n', ' ');
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

// The tool's name, one space and the build's version macro; prepare_tool_app passes this to the
// --version flag.
std::string tool_version(std::string_view tool) {
    return std::string(tool) + " " + BRANTOVER_VERSION;
}

// One leading '-' is set aside only to check that the rest is nonempty and all digits, so "-",
// "+5" and " 5" are refused. from_chars then reads the whole text, sign included, in base 10. A
// value beyond long's range, or text it stops short of, gives nothing.
std::optional<long> decimal_whole(std::string_view text) {
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return n;
}

std::optional<double> decimal_real(std::string_view text) {
    // Digits, a point, an exponent and signs only: from_chars alone would
    // also take "inf" and "nan".
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos ||
        text.starts_with('+'))
        return std::nullopt;
    double v = 0.0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // A number too large for a double makes from_chars report out of range, and the finite check
    // refuses whatever else is not finite. Text such as "1.2.3" fails because from_chars stops
    // before its end.
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

long parse_report_number(std::string_view text, std::string& error) {
    const std::optional<long> n = decimal_whole(text);
    // decimal_whole accepts "0" and "-3", so the range check is still needed. A result of 0 always
    // comes with `error` set, which lets callers test the return value alone.
    if (!n || *n < 1) {
        error = "needs a report number of 1 or more, not '" + std::string(text) + "'";
        return 0;
    }
    return *n;
}

CLI::Option* add_report_option(CLI::App& app, const std::string& name, long& report,
                               const std::string& description) {
    // The option's text is checked while CLI11 parses. A bad value becomes a ValidationError
    // prefixed with the option's name, which parse_tool_args catches as a ParseError and reports
    // with status 2. `report` is captured by reference and must outlive the parse.
    return app
        .add_option_function<std::string>(
            name,
            [&report, name](const std::string& text) {
                std::string error;
                report = parse_report_number(text, error);
                if (report == 0) throw CLI::ValidationError(name + " " + error);
            },
            description)
        ->type_name("K");
}

void prepare_tool_app(CLI::App& app) {
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", tool_version(app.get_name()),
                         "Print the name and version and exit");
    // The same "<tool>: <message> (see <tool> --help)" form that usage_failure writes, for errors
    // that CLI11 reports through this formatter.
    app.failure_message([](const CLI::App* a, const CLI::Error& e) {
        return a->get_name() + ": " + one_line(e.what()) + " (see " + a->get_name() + " --help)\n";
    });
}

std::optional<int> parse_tool_args(CLI::App& app, const std::vector<std::string>& args,
                                   std::ostream& out, std::ostream& err) {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // --help and --version arrive as exceptions from parse. Their text is flushed to `out` and the
    // tool ends with status 0. Every other parse error becomes one line on `err` and status 2.
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        out.flush();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        out.flush();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << '\n';
        out.flush();
        return 0;
    } catch (const CLI::ArgumentMismatch& e) {
        // CLI11 says "-o: 1 required OUT missing" for an option given last
        // without its value.
        const std::string what = e.what();
        const std::size_t colon = what.find(':');
        // The colon follows the option's name, so "-o: 1 required OUT missing" gives "option -o
        // needs a value". Other mismatches keep CLI11's own text.
        if (colon != std::string::npos && what.ends_with(" missing"))
            return usage_failure(err, app.get_name(),
                                 "option " + what.substr(0, colon) + " needs a value");
        return usage_failure(err, app.get_name(), what);
    } catch (const CLI::ParseError& e) {
        return usage_failure(err, app.get_name(), e.what());
    }
    // Parsing succeeded and nothing was asked for that ends the tool, so the caller goes on.
    return std::nullopt;
}

int tool_failure(std::ostream& err, std::string_view tool, std::string_view message) {
    // The message is first joined to one line. The tool's name and the message then both pass
    // through one_line_text, and the stream is flushed before status 2 is returned.
    err << one_line_text(tool) << ": " << one_line_text(one_line(message)) << '\n';
    err.flush();
    return tool_failed;
}

int usage_failure(std::ostream& err, std::string_view tool, std::string_view message) {
    // The message is joined to one line before the hint is added, so the hint always ends the
    // single line that is written.
    return tool_failure(err, tool, one_line(message) + " (see " + std::string(tool) + " --help)");
}

}  // namespace brantover::tools
