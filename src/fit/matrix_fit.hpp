// Fitting the coupling matrix of a filter with transmission zeros to the
// measured S-parameters of the built filter: which resonator is off, which
// coupling (cross couplings included) too tight or too loose, how far, and
// how sure the fit is of each.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crosscoupled/coupling_matrix.hpp"
#include "fit/fit.hpp"

namespace brantover::fit {

// The filter the matrix was designed for.
struct matrix_design {
    crosscoupled::coupling_matrix m;  // normalized to bw
    double f0_mhz = 0.0, bw_mhz = 0.0;
    double qu = 0.0;  // +infinity for lossless resonators
};

// One fitted element beside its design value, with the half-width of its
// 95 % interval (from the residuals and the fit's Jacobian).
struct matrix_element {
    int i = 0, j = 0;  // a resonator (i = j), a coupling (i < j), a port (i = 0 or j = n + 1)
    double value = 0.0, target = 0.0;  // resonator: its frequency, MHz; coupling: k; port: Qe
    double deviation = 0.0;  // resonator: MHz from its design frequency; otherwise % of target
    double ci95 = 0.0;       // of the deviation, in its unit
};

struct matrix_advice {
    int i = 0, j = 0;  // as matrix_element
    turn way = turn::raise;
    double amount = 0.0;  // MHz for a resonator, % of the target otherwise
};

struct matrix_fit_result {
    // As fit_result: converged when the solver stopped at a minimum, the
    // model matches the measurement to the acceptable rms, and every value
    // is one this filter can have (each coupling of its design's sign and
    // within a factor of two of it, resonators within a bandwidth of theirs);
    // otherwise `refusal` says why and the values are left empty.
    bool converged = false;
    std::string refusal;
    double rms_s21_db = 0.0, rms_s11_db = 0.0;
    double band_low_hz = 0.0, band_high_hz = 0.0;
    int points = 0;
    bool one_and_a_half_port = false;  // S12 and S22 not measured (written as zeros)

    std::vector<matrix_element> resonators, couplings, ports;
    double qu = 0.0;  // +infinity for no loss seen
    double qu_ci95 = 0.0;
    double loss = 0.0;  // Fo / (BW Qu), as the matrix's response takes it
    port_lines lines;
    std::optional<port_lines> lines_alike;  // as fit_result's
    // Elements out of tolerance by more than their 95 % interval: what to
    // turn; `unsure`, those out of tolerance by less, which the measurement
    // does not tell apart from nominal.
    std::vector<matrix_advice> advice, unsure;
    crosscoupled::coupling_matrix fitted;
};

// Fits every entry the design's matrix holds (each resonator's offset
// always, every coupling of its topology), the unloaded Q and the port
// lines, over the options' band (Fo -+ 1.5 BW by default). Throws
// fit_error for a measurement that cannot be fitted, as fit_measurement
// does; `g` are the element values of the in-line filter of the same
// passband, which check the measured one.
matrix_fit_result fit_coupling_matrix(const matrix_design& d, const design::filter_spec& f,
                                      const std::vector<double>& g, const measurement& m,
                                      const fit_options& options = {});

// The fitted matrix seen through the port lines at freq Hz.
design::s_params matrix_measured_response(const crosscoupled::coupling_matrix& m,
                                          const matrix_design& d, double loss,
                                          const port_lines& lines, double freq_hz);

}  // namespace brantover::fit
