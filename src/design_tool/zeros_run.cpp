// brantover-design for a filter with transmission zeros: the synthesis, its
// Touchstone file and, with --fit, the fit of a measurement.
#include <cmath>
#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "design/prototype.hpp"
#include "design_tool/fit_sheet.hpp"
#include "design_tool/option_readers.hpp"
#include "design_tool/zeros_sheet.hpp"
#include "shared/filter_kinds.hpp"
#include "tools/tool_options.hpp"
#include "tools/whole_output.hpp"

namespace brantover::design_tool {

namespace {

constexpr const char* tool = "brantover-design";

int fail(std::ostream& err, const std::string& message) {
    return tools::tool_failure(err, tool, message);
}

}  // namespace

double zeros_sheet::loss() const {
    return std::isinf(filter.qu) ? 0.0 : filter.f0 / (filter.bw * filter.qu);
}

bool make_zeros_sheet(const design_options& o, const filter_spec& filter,
                      const filter_source& source, zeros_sheet& sheet, std::string& error) {
    const std::string word = o.zeros.empty() ? "--topology" : "--zeros";
    if (!kind_of(filter.resp).equal_ripple) {
        error = word + " is for a Chebyshev response, not " + response_title(filter.resp);
        return false;
    }
    sheet.filter = filter;
    sheet.source = source;
    sheet.topology = o.topology;
    // A named filter's return loss is the options'; a report's, its ripple's.
    const double return_loss = o.named ? o.return_loss : return_loss_of_ripple(filter.ripple);
    sheet.asked = {filter.n, filter.f0, filter.bw, return_loss, o.zeros};
    if (const auto why = crosscoupled::zeros_refusal(sheet.asked)) {
        if (!o.return_loss_given && why->rfind("--return-loss", 0) == 0)
            error = "a ripple of " + shortest_text(filter.ripple) + " dB is a return loss of " +
                    shortest_text(std::round(return_loss * 1000.0) / 1000.0) +
                    " dB: a coupling matrix is designed for 3 to 40 dB";
        else
            error = *why;
        return false;
    }
    try {
        sheet.design = crosscoupled::synthesize(sheet.asked);
    } catch (const std::exception& e) {
        error = std::string("the coupling matrix could not be synthesized: ") + e.what();
        return false;
    }
    sheet.rejection =
        crosscoupled::rejection_at_zeros(sheet.matrix(), sheet.design.zeros_omega, sheet.loss());
    return true;
}

s_params zeros_response(const zeros_sheet& sheet, double freq_mhz) {
    const crosscoupled::s_params s = crosscoupled::matrix_response(
        sheet.matrix(),
        crosscoupled::normalized_frequency(freq_mhz, sheet.filter.f0, sheet.filter.bw),
        sheet.loss());
    return {s.s11, s.s21, s.s12, s.s22};
}

namespace {

// --fit: the measurement read and the matrix fitted to it, its passband
// checked against the in-line filter's of the same passband.
bool fit_zeros(const design_options& o, const zeros_sheet& sheet, zeros_fit& fitted,
               std::string& error) {
    fitted.file = o.fit;
    fit::fit_options options;
    options.band_low_hz = o.band_low * 1e6;
    options.band_high_hz = o.band_high * 1e6;
    fit::measurement m;
    if (!read_measurement(
            o.fit,
            [&](const design::sampled_passband&, double, double) {
                return fit::band_for(sheet.filter, options);
            },
            m, fitted.summary, error))
        return false;
    const filter_spec& f = sheet.filter;
    fitted.design = {sheet.matrix(), f.f0, f.bw, f.qu};
    try {
        const std::vector<double> g = design::element_values(f);
        fitted.result = fit::fit_coupling_matrix(fitted.design, f, g, m, options);
    } catch (const fit::fit_error& e) {
        error = o.fit + ": " + e.what();
        return false;
    }
    if (!fitted.result.converged) {
        error = o.fit + ": " + fitted.result.refusal;
        return false;
    }
    return true;
}

}  // namespace

int run_coupling_matrix(const design_options& o, const filter_spec& filter,
                        const filter_source& source, std::ostream& out, std::ostream& err) {
    zeros_sheet sheet;
    std::string error;
    if (!make_zeros_sheet(o, filter, source, sheet, error)) return fail(err, error);

    tools::output_file file;
    if (!o.touchstone.empty()) {
        std::error_code ec;
        if (source.from_report && std::filesystem::equivalent(o.touchstone, o.report_file, ec))
            return fail(err,
                        "the Touchstone file '" + o.touchstone + "' is the report file itself");
        // The measurement is read once more as the model is written: it must
        // not be replaced by its own model.
        if (!o.fit.empty() && std::filesystem::equivalent(o.touchstone, o.fit, ec))
            return fail(err,
                        "the Touchstone file '" + o.touchstone + "' is the measured file itself");
        if (!file.open(o.touchstone, error)) return fail(err, error);
    }
    zeros_fit fitted;
    if (!o.fit.empty()) {
        if (!fit_zeros(o, sheet, fitted, error)) return fail(err, error);
        if (!o.touchstone.empty()) {
            // With --fit the file holds the fitted model at the measured
            // frequencies, as the in-line fit's does.
            file.write(zeros_fit_touchstone_head(sheet, fitted));
            const fit::matrix_fit_result& r = fitted.result;
            if (!write_at_measured(
                    file, o.fit, fitted.summary,
                    [&](double freq_hz) {
                        return fit::matrix_measured_response(r.fitted, fitted.design, r.loss,
                                                             r.lines, freq_hz);
                    },
                    error))
                return fail(err, error);
        }
    } else if (!o.touchstone.empty()) {
        touchstone_lines lines{file, zeros_touchstone_head(sheet), 0};
        // A file that can no longer be written (a full disk) is not
        // computed on.
        const auto point = [&](double freq) {
            append_touchstone_values(lines.text, freq, zeros_response(sheet, freq));
            lines.added();
            return !file.failed();
        };
        if (o.sweep_given)
            sweep_frequencies(o.start, o.stop, o.step, point);
        else
            default_frequencies(filter, point);
        lines.flush();
    }
    std::string page = o.csv ? zeros_csv(sheet) : zeros_text(sheet);
    if (!o.fit.empty())
        page += o.csv ? zeros_fit_csv(sheet, fitted) : "\n" + zeros_fit_text(sheet, fitted);
    std::vector<tools::output_file*> files;
    if (!o.touchstone.empty()) files.push_back(&file);
    if (!tools::finish_outputs(files, out, page, error)) return fail(err, error);
    return 0;
}

}  // namespace brantover::design_tool
