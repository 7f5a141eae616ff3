// The measured file read as a stream and fitted; the fitted model written
// at its frequencies.
#include <algorithm>
#include <complex>
#include <functional>
#include <optional>

#include "design_tool/fit_sheet.hpp"
#include "fit/model.hpp"
#include "realize/tem_model.hpp"
#include "tools/touchstone_file.hpp"

namespace brantover::design_tool {

bool read_measurement(const std::string& measured, const band_chooser& choose, fit::measurement& m,
                      tools::touchstone_summary& summary, std::string& error) {
    // First pass: the whole file checked, its highest |S21| found.
    design::streamed_passband passband;
    const auto highest = [&](const tools::s_parameters& p) {
        passband.see_highest(p.frequency, std::norm(p.s21));
    };
    if (!tools::read_touchstone_file(measured, highest, summary, error)) return false;
    const std::string& name = measured;
    if (summary.layout.ports != 2) {
        error = name +
                ": a one-port file; the fit needs the two-port measurement of the filter "
                "(S11, S21, S12 and S22)";
        return false;
    }

    // Frequencies rise from the first point, which alone may be at 0 Hz
    // (the reader refuses a negative one).
    if (!(summary.first_frequency > 0.0)) {
        error = name + ":" + std::to_string(summary.first_point_line) +
                ": a point at 0 Hz; the fit models the filter at frequencies above 0";
        return false;
    }

    // Second pass: the passband's edges, and the band chosen about them;
    // third: the band's points counted.
    tools::touchstone_summary again;
    const auto edges = [&](const tools::s_parameters& p) {
        passband.see_edges(p.frequency, std::norm(p.s21));
    };
    if (!tools::read_touchstone_file(measured, edges, again, error)) return false;
    if (again.points != summary.points) {
        error = name + ": the file changed while it was read";
        return false;
    }
    const fit::fit_band band =
        choose(passband.result(), summary.first_frequency, summary.last_frequency);
    long in_band = 0;
    bool ends_in_band = false;
    const auto count = [&](const tools::s_parameters& p) {
        ends_in_band = band.holds(p.frequency);
        if (ends_in_band) ++in_band;
    };
    if (!tools::read_touchstone_file(measured, count, again, error)) return false;
    if (again.points != summary.points) {
        error = name + ": the file changed while it was read";
        return false;
    }

    // Last pass: every step-th point of the band, and the file's first and
    // last points, which tell whether the file covers the band. The step is
    // the smallest that leaves the fit at most its points, a last point of
    // the band off the steps included, so that the fit thins no further.
    const long most = long(fit::most_band_points);
    const auto kept_with = [&](long step) {
        return (in_band + step - 1) / step + (ends_in_band && (in_band - 1) % step != 0 ? 1 : 0);
    };
    long step = std::max(1L, (in_band + most - 1) / most);
    if (kept_with(step) > most) ++step;
    const long last = summary.points - 1;
    m = fit::measurement{};
    long index = 0, band_index = 0;
    bool grew = false;
    const auto keep = [&](const tools::s_parameters& p) {
        const bool inside = band.holds(p.frequency);
        const bool kept = index == 0 || index == last || (inside && band_index % step == 0);
        ++index;
        if (inside) ++band_index;
        if (!kept) return;
        if (m.freq.size() > fit::most_band_points + 1) {
            grew = true;  // the file is not the one counted
            return;
        }
        m.freq.push_back(p.frequency);
        m.s11.push_back(p.s11);
        m.s21.push_back(p.s21);
        m.s12.push_back(p.s12);
        m.s22.push_back(p.s22);
    };
    if (!tools::read_touchstone_file(measured, keep, again, error)) return false;
    if (grew || again.points != summary.points) {
        error = name + ": the file changed while it was read";
        return false;
    }
    m.passband = passband.result();
    return true;
}

bool fit_measured(const design_sheet& sheet, const std::string& measured,
                  const fit::fit_options& options, fit_sheet& fitted, std::string& error) {
    fitted = fit_sheet{};
    fitted.file = measured;
    fitted.options = options;
    fit::measurement m;
    const auto choose = [&](const design::sampled_passband& passband, double first_hz,
                            double last_hz) {
        return fit::band_for(sheet.filter, sheet.g, options, passband, first_hz, last_hz);
    };
    if (!read_measurement(measured, choose, m, fitted.summary, error)) return false;
    const std::string& name = measured;
    try {
        if (sheet.realized) {
            fitted.structure =
                structurefit::fit_structure(sheet.filter, sheet.g, sheet.realized->r, m, options);
            fitted.result = fitted.structure->fit;
        } else {
            fitted.result = fit::fit_measurement(sheet.filter, sheet.g, m, options);
        }
    } catch (const fit::fit_error& e) {
        error = name + ": " + e.what();
        return false;
    }
    if (!fitted.result.converged) {
        error = name + ": " + fitted.result.refusal;
        // The quarter-wave lines tried are not a combline's.
        if (!sheet.realized && options.lines_model.quarter_wave())
            error += "; a combline filter's fit follows its lines with --theta0";
        return false;
    }
    return true;
}

bool write_at_measured(tools::output_file& file, const std::string& measured,
                       const tools::touchstone_summary& summary,
                       const std::function<s_params(double freq_hz)>& response,
                       std::string& error) {
    touchstone_lines lines{file, {}, 0};
    const auto point = [&](const tools::s_parameters& p) {
        // A file that can no longer be written (a full disk) is not computed on.
        if (file.failed()) return;
        append_touchstone_values(lines.text, p.frequency, response(p.frequency),
                                 std::chars_format::fixed);
        lines.added();
    };
    tools::touchstone_summary again;
    if (!tools::read_touchstone_file(measured, point, again, error)) return false;
    if (again.points != summary.points) {
        error = measured + ": the file changed while it was read";
        return false;
    }
    lines.flush();
    return true;
}

bool write_fitted_touchstone(const design_sheet& sheet, const fit_sheet& fitted,
                             tools::output_file& file, std::string& error) {
    file.write(fitted_touchstone_head(sheet, fitted));
    return write_at_measured(
        file, fitted.file, fitted.summary,
        [&, model = fitted.structure ? std::optional<realize::tem_model>(
                                           std::in_place, fitted.structure->fitted, true)
                                     : std::nullopt](double freq_hz) {
            if (!model)
                return fit::measured_response(fitted.result.chain, fitted.result.lines, freq_hz,
                                              fitted.result.model);
            // The fitted structure seen through the port lines.
            s_params s = model->response(freq_hz);
            const double beta = fit::beta_per_mm(freq_hz);
            const auto in = std::polar(1.0, -beta * fitted.result.lines.in_mm);
            const auto out = std::polar(1.0, -beta * fitted.result.lines.out_mm);
            s.s11 *= in * in;
            s.s21 *= in * out;
            s.s12 *= in * out;
            s.s22 *= out * out;
            return s;
        },
        error);
}

}  // namespace brantover::design_tool
