/*
 * Gives Ceres the structure fit's residuals and their Jacobian. Each evaluation builds the
 * structure changed by the unknowns, solves its lossy TEM model at every band point, and passes
 * each point's S-parameters and derivatives to the stage row functions of fit/stage_costs.hpp,
 * which write that point's residual rows and Jacobian rows. The screws' derivative columns come
 * from the open-end voltages, q's from the lossy response less the lossless one, and the rest from
 * forward differences on the lossless model. The magnitude stage has one parameter block; the
 * complex stage adds a second block of two port-line lengths.
 */
#include "structurefit/structure_costs.hpp"

#include <complex>
#include <numbers>
#include <vector>

#include "fit/stage_costs.hpp"
#include "structurefit/structure_unknowns.hpp"

namespace brantover::structurefit {

namespace {

using cplx = std::complex<double>;

// Steps of the differences, in each unknown's unit: small against what
// moves the response (a hundredth of a pF, a percent of a coupling, a tenth
// of a mm), large against the model's rounding.
double step_of(const structure_unknowns& at, int u) {
    // The coupling unknowns run from m(1) up to but not including t_in(); they get the smaller
    // step, and every other unknown gets 1e-5.
    const bool coupling = u >= at.m(1) && u < at.t_in();
    return coupling ? 1e-6 : 1e-5;
}

std::vector<design::s_params> responses(const realize::tem_structure& t, bool lossy,
                                        const std::vector<double>& freq_hz) {
    // One model serves every frequency, so entry k of the result belongs to freq_hz[k].
    const realize::tem_model model(t, lossy);
    std::vector<design::s_params> s;
    s.reserve(freq_hz.size());
    for (const double f : freq_hz) s.push_back(model.response(f));
    return s;
}

}  // namespace

std::vector<design::s_params> changed_response(const realize::tem_structure& drawn,
                                               const std::vector<double>& p,
                                               const std::vector<double>& freq_hz) {
    return responses(changed_structure(drawn, p), true, freq_hz);
}

structure_cost::structure_cost(const realize::tem_structure& drawn, const fit::measured_band& band,
                               stage which)
    : drawn_(drawn), band_(band), stage_(which) {
    // The unknowns' count follows from the rod count alone; there are `rows` residuals for each
    // band point.
    size_ = structure_unknowns{int(drawn.capacitance.rows())}.size();
    const int rows = which == stage::magnitude ? fit::magnitude_rows : fit::complex_rows;
    set_num_residuals(rows * int(band.size()));
    mutable_parameter_block_sizes()->push_back(size_);
    // The two-wide block is the port lines, which Evaluate reads as parameters[1][0] and [1][1].
    if (which == stage::complex) mutable_parameter_block_sizes()->push_back(2);
}

bool structure_cost::Evaluate(double const* const* parameters, double* residuals,
                              double** jacobians) const {
    const structure_unknowns at{int(drawn_.capacitance.rows())};
    const std::vector<double> p(parameters[0], parameters[0] + size_);
    const std::size_t points = band_.size(), size = std::size_t(size_);
    double* jac = jacobians ? jacobians[0] : nullptr;
    const realize::tem_structure changed = changed_structure(drawn_, p);
    const realize::tem_model lossy(changed, true);
    std::vector<design::s_params> s(points);
    // With the derivatives, each point's open-end voltages give the screws'
    // columns exactly.
    std::vector<Eigen::MatrixXcd> ends(jac ? points : 0);
    // With derivatives wanted, ends[k] also receives the open-end voltages: row i-1 is rod i, and
    // columns 0 and 1 are read as v1 and v2 below.
    for (std::size_t k = 0; k < points; ++k)
        s[k] = jac ? lossy.response(band_.freq_hz[k], ends[k]) : lossy.response(band_.freq_hz[k]);
    // d11[k size + u]: the derivative at the k-th point by unknown u.
    std::vector<cplx> d11, d21, d22;
    if (jac) {
        d11.resize(points * size);
        d21.resize(points * size);
        d22.resize(points * size);
        const std::vector<design::s_params> lossless = responses(changed, false, band_.freq_hz);
        const cplx j(0.0, 1.0);
        constexpr double g0 = 1.0 / 50.0, pf = 1e-12;
        for (int i = 1; i <= at.n; ++i) {
            const std::size_t column = std::size_t(at.c(i));
            for (std::size_t k = 0; k < points; ++k) {
                const double omega = 2.0 * std::numbers::pi * band_.freq_hz[k];
                const cplx v1 = ends[k](i - 1, 0), v2 = ends[k](i - 1, 1);
                // dS_ab per added pF at rod i is by * v_a * v_b. At 100 MHz, omega * 1e-12 =
                // 6.283e-4, and dividing by g0 = 0.02 gives 0.0314, so by = -0.0628j.
                const cplx by = -2.0 * j * omega * pf / g0;
                d11[k * size + column] = by * v1 * v1;
                d21[k * size + column] = by * v1 * v2;
                d22[k * size + column] = by * v2 * v2;
            }
        }
        // The response moves in proportion to q, so the lossy response less the lossless one,
        // divided by q, is the slope along q.
        const double q = p[std::size_t(at.q())];
        for (int u = 0; u < size_; ++u) {
            const std::size_t column = std::size_t(u);
            // Unknowns below m(1) are the screws, already filled from the voltages.
            if (u < at.m(1)) continue;  // a screw's: above
            if (u == at.q()) {
                for (std::size_t k = 0; k < points; ++k) {
                    d11[k * size + column] = (s[k].s11 - lossless[k].s11) / q;
                    d21[k * size + column] = (s[k].s21 - lossless[k].s21) / q;
                    d22[k * size + column] = (s[k].s22 - lossless[k].s22) / q;
                }
                continue;
            }
            // Each of these unknowns costs one more lossless sweep over the whole band,
            // differenced against the unmoved lossless sweep.
            const double h = step_of(at, u);
            std::vector<double> moved = p;
            moved[column] += h;
            const std::vector<design::s_params> to =
                responses(changed_structure(drawn_, moved), false, band_.freq_hz);
            const std::vector<design::s_params>& from = lossless;
            for (std::size_t k = 0; k < points; ++k) {
                d11[k * size + std::size_t(u)] = (to[k].s11 - from[k].s11) / h;
                d21[k * size + std::size_t(u)] = (to[k].s21 - from[k].s21) / h;
                d22[k * size + std::size_t(u)] = (to[k].s22 - from[k].s22) / h;
            }
        }
    }
    // Point k's derivatives start at index k * size; its residuals and Jacobian rows start `rows`
    // rows into the buffers for each earlier point, with each Jacobian row size wide.
    for (std::size_t k = 0; k < points; ++k) {
        const cplx* a = jac ? &d11[k * size] : nullptr;
        const cplx* b = jac ? &d21[k * size] : nullptr;
        const cplx* c = jac ? &d22[k * size] : nullptr;
        if (stage_ == stage::magnitude) {
            fit::magnitude_point(s[k], a, b, c, size_, band_, k,
                                 residuals + std::size_t(fit::magnitude_rows) * k,
                                 jac ? jac + std::size_t(fit::magnitude_rows) * k * size : nullptr);
        } else {
            // The port lines' Jacobian holds two columns per row, hence the offset of rows * k *
            // 2.
            double* jac_lines = jacobians ? jacobians[1] : nullptr;
            fit::complex_point(
                s[k], a, b, c, size_, parameters[1][0], parameters[1][1], band_, k,
                residuals + std::size_t(fit::complex_rows) * k,
                jac ? jac + std::size_t(fit::complex_rows) * k * size : nullptr,
                jac_lines ? jac_lines + std::size_t(fit::complex_rows) * k * 2 : nullptr);
        }
    }
    return fit::evaluation_finite(*this, residuals, jacobians);
}

}  // namespace brantover::structurefit
