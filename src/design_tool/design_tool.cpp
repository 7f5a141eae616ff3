// brantover-design from its arguments to its exit status.
//
// Everything that can fail is found before anything is written: the report
// file is checked whole in a first pass, the design data made in memory, and
// the Touchstone file written, point by point as it is computed, to an
// unnamed file; only when it is whole does the text go to standard output,
// and only then does the file take its name.
#include "design_tool/design_tool.hpp"
#include "design_tool/fit_sheet.hpp"
#include "shared/filter_kinds.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "design_tool/model_folder.hpp"
#include "design_tool/realization_options.hpp"
#include "design_tool/zeros_sheet.hpp"
#include "fullwave/model_run.hpp"
#include "fullwave/openems_script.hpp"
#include "spice/netlist.hpp"
#include "tools/report_file.hpp"
#include "tools/tool_options.hpp"
#include "tools/touchstone_file.hpp"
#include "tools/whole_output.hpp"

namespace brantover::design_tool {

namespace {

constexpr const char* tool = "brantover-design";

int fail(std::ostream& err, const std::string& message) {
    return tools::tool_failure(err, tool, message);
}

// The Touchstone file of the circuit being written.
struct touchstone_out {
    const design_sheet& sheet;
    touchstone_circuit circuit;
    touchstone_lines out;

    void point(double freq) {
        append_touchstone_line(out.text, sheet, circuit, freq);
        out.added();
    }
};

// The report chosen from a file, after the checking pass.
struct chosen_report {
    tools::report_file file;
    std::vector<tools::report_summary> reports;
    long number = 0;
};

int from_report(const design_options& o, chosen_report& r, filter_spec& filter,
                filter_source& source, std::ostream& err) {
    std::string error;
    if (!tools::open_report_file(o.report_file, r.file, error) ||
        !tools::check_report_file(r.file, r.reports, error) ||
        (r.number = tools::choose_report(r.file, r.reports, o.report, error)) == 0)
        return fail(err, error);
    const tools::report_header& header = r.reports[std::size_t(r.number - 1)].header;
    const std::string which = o.report_file + ": report " + std::to_string(r.number) + " (line " +
                              std::to_string(header.first_line) + "): ";
    if (!filter_from_header(header, filter, error)) return fail(err, which + error);
    if (o.design_given) {
        if (filter.design != filter_design::both && o.design != filter.design)
            return fail(err, which + "a " + design_option(filter.design) + " report; --design " +
                                 design_option(o.design) + " does not fit it");
        filter.design = o.design;
    }
    if (!o.fit.empty() && filter.design == filter_design::bandstop)
        return fail(err,
                    which + "a bandstop design; --fit fits the coupled-resonator bandpass design");
    if (!o.touchstone.empty() && o.fit.empty() && filter.design == filter_design::both)
        return fail(err, which +
                             "both designs: choose --design bandpass or bandstop for the "
                             "Touchstone file");
    if (o.realization && filter.design != filter_design::bandpass)
        return fail(err, which + (filter.design == filter_design::both
                                      ? "both designs: choose --design bandpass for --realize"
                                      : "a bandstop report; --realize is for a bandpass filter"));
    if (o.lines_given && filter.design != filter_design::bandstop)
        return fail(err, which + "a " + design_option(filter.design) +
                             " design; --lines is for the bandstop circuit");
    source = {true, o.report_file, r.number, header.first_line};
    return 0;
}

// The reading pass over the chosen report: the analysis's bandpass loss at
// Fo from the row printed there, and, when `to` is given and no sweep is,
// a Touchstone point at every row's frequency.
int read_rows(const design_options& o, chosen_report& r, const filter_spec& filter,
              touchstone_out* to, std::optional<analysis_loss>& at_f0, std::ostream& err) {
    const tools::report_header& header = r.reports[std::size_t(r.number - 1)].header;
    const bool both = header.table == tools::report_design::both;
    const double half_digit = both ? 0.0005 : 0.005;
    const std::size_t loss_col = both ? tools::col::bp_loss : tools::col::loss;
    const bool bandpass_table = header.table != tools::report_design::bandstop;
    double last = 0.0;  // frequencies must rise
    long skipped = 0;
    tools::report_sink sink;
    sink.table_opens = [&](long number, const tools::report_header&) { return number == r.number; };
    sink.row = [&](long, const std::vector<tools::report_value>& row) {
        const tools::report_value& fr = row[tools::col::frequency];
        if (to) {
            if (tools::drawable(fr) && fr.value > last) {
                to->point(fr.value);
                last = fr.value;
            } else {
                ++skipped;
            }
        }
        if (bandpass_table && tools::drawable(fr) &&
            std::fabs(fr.value - filter.f0) <= half_digit &&
            row[loss_col].shown != tools::shown_as::overflow && !at_f0)
            at_f0 = analysis_loss{row[loss_col].value, fr.text};
    };
    std::string error;
    if (!tools::read_report_file(r.file, r.reports, sink, error)) return fail(err, error);
    if (to && to->out.points == 0)
        return fail(err, o.report_file + ": report " + std::to_string(r.number) + " (line " +
                             std::to_string(header.first_line) +
                             "): no table row has a frequency for the Touchstone file");
    if (to && skipped > 0)
        to->out.text +=
            "! " + std::to_string(skipped) + (skipped == 1 ? " row" : " rows") +
            " of the report left out: frequency shown as asterisks or not above the row "
            "before\n";
    return 0;
}

// --fit: the measurement fitted to the design and, with --touchstone, the
// fitted model written to `file` at the measured frequencies.
int fit_to_measurement(const design_options& o, const design_sheet& sheet, tools::output_file& file,
                       fit_sheet& fitted, std::ostream& err) {
    std::string error;
    if (!o.touchstone.empty()) {
        std::error_code ec;
        // The measurement is read once more as the model is written: it must
        // not be replaced by its own model.
        if (std::filesystem::equivalent(o.touchstone, o.fit, ec))
            return fail(err,
                        "the Touchstone file '" + o.touchstone + "' is the measured file itself");
        if (sheet.source.from_report &&
            std::filesystem::equivalent(o.touchstone, o.report_file, ec))
            return fail(err,
                        "the Touchstone file '" + o.touchstone + "' is the report file itself");
        if (!file.open(o.touchstone, error)) return fail(err, error);
    }
    fit::fit_options options;
    options.band_low_hz = o.band_low * 1e6;
    options.band_high_hz = o.band_high * 1e6;
    if (o.fit_theta0 > 0.0) options.lines_model = fit::resonator_lines{o.fit_theta0};
    if (!fit_measured(sheet, o.fit, options, fitted, error)) return fail(err, error);
    if (!o.touchstone.empty() && !write_fitted_touchstone(sheet, fitted, file, error))
        return fail(err, error);
    return 0;
}

// A run's files in its private folder.
bool write_whole_file(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    error = "cannot write '" + path + "' for the full-wave run";
    return false;
}

bool read_whole_file(const std::string& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad() || !in.is_open()) {
        error = "cannot read '" + path + "' of the full-wave run";
        return false;
    }
    text = all.str();
    return true;
}

// The points a run writes, and a bound far above them.
constexpr std::size_t most_run_points = 100'000;

// A signal that has stopped --em-correct, said in `error` in place of what
// the step it stopped said.
bool stopped(std::string& error) {
    const int signal = fullwave::stopping_signal();
    if (signal == 0) return false;
    error = "--em-correct was stopped by " + fullwave::signal_name(signal);
    return true;
}

// --em-correct: the realization corrected up to `corrections` times on
// openEMS runs of its own model (script_of), each run said on `progress` as
// it starts; the last run's Touchstone file in `last_response`.
// --spice: the realized structure as an ngspice netlist, which writes its
// S-parameters beside itself when run. A name the run cannot write, or a
// file of the user's that it would replace (the report, the measurement,
// the Touchstone file), is refused before anything is realized or run.
std::filesystem::path spice_results(const design_options& o) {
    std::filesystem::path s2p = o.realization->spice;
    return s2p.replace_extension(".s2p");
}

bool open_spice(const design_options& o, tools::output_file& file, std::string& error) {
    const std::string cir = o.realization->spice;
    const std::filesystem::path s2p = spice_results(o);
    if (!spice::plain_file_name(s2p.filename().string())) {
        error = "--spice: the S-parameter file's name \"" + s2p.filename().string() +
                "\" is not a plain file name (letters, digits, . _ - +)";
        return false;
    }
    for (const auto& [mine, what] : {std::pair{o.report_file, "the report file"},
                                     {o.fit, "the measured file"},
                                     {o.touchstone, "the Touchstone file"}}) {
        std::error_code ec;
        if (!mine.empty() && (s2p == mine || std::filesystem::equivalent(s2p, mine, ec))) {
            error = "--spice " + cir + " would have ngspice write " + s2p.string() + ", " + what +
                    "; name the netlist otherwise";
            return false;
        }
    }
    return file.open(cir, error);
}

bool write_spice(const design_options& o, const design_sheet& sheet, tools::output_file& file,
                 std::string& error) {
    const std::filesystem::path cir = o.realization->spice, s2p = spice_results(o);
    const filter_spec& f = sheet.filter;
    const realize::realization& r = sheet.realized->r;
    char title[160];
    std::snprintf(
        title, sizeof title, "%s realization of %d rods, Fo %.6g MHz, BW %.6g MHz",
        r.options.kind == realize::realization_kind::combline ? "Combline" : "Interdigital", r.n,
        f.f0, f.bw);
    const std::string source = source_description(sheet);
    const std::string about = "Written by brantover-design: " + filter_description(f) +
                              (source.empty() ? "" : "; " + source) + ".\nRun it as: ngspice -b " +
                              cir.filename().string() + " (from any folder); it writes " +
                              s2p.filename().string() + " beside itself (Touchstone, 50 ohm).";
    std::string text;
    if (!spice::write_netlist(r.model, spice::default_sweep(f.f0, f.bw), title, about,
                              s2p.filename().string(), text, error)) {
        error = "--spice: " + error;
        return false;
    }
    file.write(text);
    return true;
}

template <class Script>
bool correct_on_openems(design_sheet& sheet, int corrections, const Script& script_of,
                        std::string& last_response, std::ostream& progress, std::string& error) {
    std::string python;
    fullwave::run_folder work;
    if (!fullwave::find_openems_python(python, error) || !work.make(error)) return false;
    const std::string model = work.path() + "/" + model_script;
    const std::string response_file = work.path() + "/" + fullwave::model_touchstone;
    const emcorrect::simulate_fn simulate = [&](const realize::realization& r, int run,
                                                emcorrect::response_points& response,
                                                std::string& why) {
        if (stopped(why)) return false;
        progress << tool << ": full-wave run " << run << " of at most " << corrections + 1 << " ("
                 << fullwave::level_name(sheet.realized->asked.mesh) << " mesh)\n"
                 << std::flush;
        std::remove(response_file.c_str());
        std::string text;
        if (!script_of(r, text, why) || !write_whole_file(model, text, why) ||
            !fullwave::run_model_script(python, work.path(), why))
            return false;
        // The run's own file: 801 points, each kept; a file past the bound
        // is refused, not cut short.
        tools::touchstone_summary summary;
        response = {};
        if (!tools::read_touchstone_file(
                response_file,
                [&](const tools::s_parameters& p) {
                    if (response.freq.size() >= most_run_points) return;
                    response.freq.push_back(p.frequency);
                    response.s.push_back({p.s11, p.s21, p.s12, p.s22});
                },
                summary, why))
            return false;
        if (summary.points > long(most_run_points)) {
            why = response_file + ": more points than a run writes (" +
                  std::to_string(summary.points) + ")";
            return false;
        }
        return true;
    };
    realized_filter& f = *sheet.realized;
    // The file in the folder is always the last run's: read whole once. A
    // stop during the last fit is seen here.
    realize::failure why;
    if (!emcorrect::correct_on_full_wave(sheet.filter, sheet.g, f.asked.options, corrections,
                                         simulate, f.r, f.em, why)) {
        error = option_text(why);
        return false;
    }
    return !stopped(error) && read_whole_file(response_file, last_response, error);
}

}  // namespace

int run_design_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    design_options o;
    if (const auto status = parse_design_options(args, o, out, err)) return *status;

    filter_spec filter = o.filter;
    filter_source source;
    chosen_report report;
    if (!o.report_file.empty()) {
        if (const int status = from_report(o, report, filter, source, err)) return status;
    }
    if (o.coupling_matrix) return run_coupling_matrix(o, filter, source, out, err);

    design_sheet sheet;
    try {
        sheet = make_sheet(filter, source);
    } catch (const std::exception& e) {
        return fail(err, std::string("no ladder for this filter: ") + e.what());
    }

    // The netlist's names, before the realization and its runs.
    tools::output_file netlist;
    const bool spice = o.realization && !o.realization->spice.empty();
    if (spice) {
        std::string error;
        if (!open_spice(o, netlist, error)) return fail(err, error);
    }
    // The realization, when asked for: the rods fitted and corrected on
    // their own model, before anything is written.
    std::optional<realize::tem_model> realized_model;
    if (o.realization) {
        std::string error;
        if (!realize_sheet(sheet, *o.realization, error)) return fail(err, error);
    }
    // The full-wave model: its folder made or checked, its script written
    // unnamed; both vanish if anything below fails. With --em-correct the
    // realization is first corrected on runs of its own model, in a folder
    // of their own, and the last run's response is written beside the script.
    const bool openems = o.realization && !o.realization->openems.empty();
    const bool em_correct = openems && o.realization->em_corrections > 0;
    // --em-correct's full-wave runs are long (docs/measured-figures.md): a
    // signal from here until its files are in place stops it (the run going
    // on ends with all it started), and the folders it made are removed, with
    // nothing written.
    std::optional<fullwave::stop_signals> stop;
    if (em_correct) stop.emplace();
    model_folder folder;
    tools::output_file script, simulated;
    if (openems) {
        std::string error;
        if (!folder.open(o.realization->openems, em_correct, error) ||
            !script.open(folder.file(model_script), error, false))
            return fail(err, error);
        // The mesh draws each round rod to the staircase's own field: one
        // that is not solved (endfield::field_not_solved, a runtime_error)
        // is said, as any failure is, in one line.
        const auto script_of = [&](const realize::realization& r, std::string& text,
                                   std::string& why) {
            try {
                const fullwave::fdtd_mesh mesh = fullwave::mesh_for(
                    r, fullwave::model_band_of(filter).high, o.realization->mesh);
                text = fullwave::openems_script(r, filter, mesh, filter_description(filter),
                                                source_description(sheet));
                return true;
            } catch (const std::runtime_error& e) {
                why = std::string("the full-wave model's mesh: ") + e.what();
                return false;
            }
        };
        if (em_correct) {
            // The runs are long: a Touchstone file that cannot be
            // written is said before them.
            tools::output_file early;
            if (!o.touchstone.empty() && !early.open(o.touchstone, error)) return fail(err, error);
            std::string last_response;
            if (!simulated.open(folder.file(fullwave::model_touchstone), error, false) ||
                !correct_on_openems(sheet, o.realization->em_corrections, script_of, last_response,
                                    err, error)) {
                stopped(error);
                return fail(err, error);
            }
            simulated.write(last_response);
        }
        std::string text;
        if (!script_of(sheet.realized->r, text, error)) return fail(err, error);
        script.write(text);
    }
    if (o.realization && !o.touchstone.empty())
        realized_model.emplace(sheet.realized->r.model, true);
    if (spice) {
        std::string error;
        if (!write_spice(o, sheet, netlist, error)) return fail(err, error);
    }

    tools::output_file file;
    const touchstone_circuit circuit{filter.design == filter_design::bandstop
                                         ? filter_design::bandstop
                                         : filter_design::bandpass,
                                     o.lines, realized_model ? &*realized_model : nullptr};
    touchstone_out to{sheet, circuit, {file, {}, 0}};
    // With --fit the Touchstone file holds the fitted model, not the circuit.
    const bool fitting = !o.fit.empty();
    const bool touchstone = !o.touchstone.empty() && !fitting;
    if (touchstone) {
        std::error_code ec;
        if (source.from_report && std::filesystem::equivalent(o.touchstone, o.report_file, ec))
            return fail(err,
                        "the Touchstone file '" + o.touchstone + "' is the report file itself");
        std::string error;
        if (!file.open(o.touchstone, error)) return fail(err, error);
        const bool report_rows = source.from_report && !o.sweep_given;
        file.write(
            touchstone_head(sheet, circuit, report_rows ? "frequencies of the report's rows" : ""));
        // A file that can no longer be written (a full disk) is not
        // computed on.
        const auto point = [&to](double freq) {
            to.point(freq);
            return !to.out.file.failed();
        };
        if (o.sweep_given)
            sweep_frequencies(o.start, o.stop, o.step, point);
        else if (!source.from_report)
            default_frequencies(filter, point);
    }
    std::optional<analysis_loss> at_f0;
    if (source.from_report) {
        touchstone_out* rows_to = touchstone && !o.sweep_given ? &to : nullptr;
        if (const int status = read_rows(o, report, filter, rows_to, at_f0, err)) return status;
    }
    if (filter.design != filter_design::bandstop) sheet.analysis = at_f0;
    if (touchstone) to.out.flush();

    fit_sheet fitted;
    if (fitting) {
        if (const int status = fit_to_measurement(o, sheet, file, fitted, err)) return status;
    }

    std::string page = o.csv ? design_csv(sheet) : design_text(sheet);
    if (fitting) page += o.csv ? fit_csv(sheet, fitted) : "\n" + fit_text(sheet, fitted);
    std::vector<tools::output_file*> files;
    if (!o.touchstone.empty()) files.push_back(&file);
    if (openems) files.push_back(&script);
    if (em_correct) files.push_back(&simulated);
    if (spice) files.push_back(&netlist);
    std::string error;
    if (stop && stopped(error)) return fail(err, error);
    if (!tools::finish_outputs(files, out, page, error)) return fail(err, error);
    folder.keep();
    return 0;
}

}  // namespace brantover::design_tool
