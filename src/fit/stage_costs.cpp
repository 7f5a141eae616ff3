// Residuals and their derivatives, frequency by frequency.
#include "fit/stage_costs.hpp"

#include <cmath>
#include <cstdint>

namespace brantover::fit {

namespace {

// Copies the first parameter block, `size` doubles from p, into the vector chain_of takes.
std::vector<double> unknowns_from(const double* p, int size) { return {p, p + size}; }

// True for count zero; false as soon as one value is NaN or infinite.
bool finite(const double* values, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k)
        if (!std::isfinite(values[k])) return false;
    return true;
}

}  // namespace

// Jacobian block b has num_residuals rows of sizes[b] columns, so rows * sizes[b] values are
// checked. A null jacobians array, or a null entry for a block Ceres wants no derivative of, is
// skipped.
bool evaluation_finite(const ceres::CostFunction& cost, const double* residuals,
                       double** jacobians) {
    const std::size_t rows = std::size_t(cost.num_residuals());
    if (!finite(residuals, rows)) return false;
    if (!jacobians) return true;
    const std::vector<int32_t>& sizes = cost.parameter_block_sizes();
    for (std::size_t b = 0; b < sizes.size(); ++b)
        if (jacobians[b] && !finite(jacobians[b], rows * std::size_t(sizes[b]))) return false;
    return true;
}

void magnitude_point(const design::s_params& model, const cplx* d11s, const cplx* d21s,
                     const cplx* d22s, int size, const measured_band& band, std::size_t k,
                     double* row, double* j) {
    const cplx s11 = model.s11, s21 = model.s21, s22 = model.s22;
    // The model is reciprocal, so its S21 S12 is s21 squared; the measured side multiplies its own
    // S21 and S12.
    const cplx product = s21 * s21 * std::conj(s11 * s22);
    const cplx measured = band.s21[k] * band.s12[k] * std::conj(band.s11[k] * band.s22[k]);
    row[0] = std::norm(s11) - std::norm(band.s11[k]);
    row[1] = std::norm(s21) - std::norm(band.s21[k]);
    row[2] = std::norm(s21) - std::norm(band.s12[k]);
    row[3] = std::norm(s22) - std::norm(band.s22[k]);
    row[4] = (product - measured).real();
    row[5] = (product - measured).imag();
    // Without S12 and S22 only |S11| and |S21| are compared: the rows of the
    // others carry nothing.
    const int used = band.two_port ? magnitude_rows : 2;
    // Zeroing rather than omitting keeps every frequency at magnitude_rows rows, the count the
    // constructor declared; for a one-port band rows 2 to 5 are 0.
    for (int q = used; q < magnitude_rows; ++q) row[q] = 0.0;
    // d11s, d21s and d22s are read only past this point, so they may hold nothing when j is null.
    if (!j) return;
    // d|z|^2 = 2 Re(conj(z) dz); the product's derivative follows the product rule, d(s21^2) = 2
    // s21 d21 and d conj(s11 s22) = conj(d11 s22 + s11 d22). Row q, column p is at j[q * size +
    // p].
    for (int p = 0; p < size; ++p) {
        const cplx d11 = d11s[p], d21 = d21s[p], d22 = d22s[p];
        const cplx dproduct =
            2.0 * s21 * d21 * std::conj(s11 * s22) + s21 * s21 * std::conj(d11 * s22 + s11 * d22);
        j[0 * size + p] = 2.0 * (std::conj(s11) * d11).real();
        j[1 * size + p] = 2.0 * (std::conj(s21) * d21).real();
        // Rows 1 and 2 both use the model's s21, so their derivatives are equal.
        j[2 * size + p] = j[1 * size + p];
        j[3 * size + p] = 2.0 * (std::conj(s22) * d22).real();
        j[4 * size + p] = dproduct.real();
        j[5 * size + p] = dproduct.imag();
        // The Jacobian rows are zeroed for the same rows as the residuals, so each zeroed row's
        // derivative is also zero.
        for (int q = used; q < magnitude_rows; ++q) j[q * size + p] = 0.0;
    }
}

void complex_point(const design::s_params& model, const cplx* d11, const cplx* d21, const cplx* d22,
                   int size, double line_in, double line_out, const measured_band& band,
                   std::size_t k, double* row, double* j, double* j_lines) {
    // A line of length l delays each wave through it by beta l.
    const double beta = beta_per_mm(band.freq_hz[k]);
    // polar(1, -beta l) is exp(-j beta l); for example, beta l = pi / 2 gives -j, a quarter turn
    // of lag.
    const cplx in = std::polar(1.0, -beta * line_in), out = std::polar(1.0, -beta * line_out);
    // A reflection passes its line twice, S21 each line once, hence in^2, in out and out^2.
    const cplx turn11 = in * in, turn21 = in * out, turn22 = out * out;
    const cplx m11 = model.s11 * turn11, m21 = model.s21 * turn21, m22 = model.s22 * turn22;
    const cplx diff[4] = {m11 - band.s11[k], m21 - band.s21[k], m21 - band.s12[k],
                          m22 - band.s22[k]};
    // Without S12 and S22, S11 and S21 alone: the other rows carry nothing.
    const int used = band.two_port ? 4 : 2;
    for (int q = 0; q < 4; ++q) {
        row[2 * q] = q < used ? diff[q].real() : 0.0;
        row[2 * q + 1] = q < used ? diff[q].imag() : 0.0;
    }
    if (j) {
        for (int p = 0; p < size; ++p) {
            // The turns do not depend on the unknowns, so each derivative is the bare model's
            // derivative times the same turn; S12's row repeats S21's.
            const cplx d[4] = {d11[p] * turn11, d21[p] * turn21, d21[p] * turn21, d22[p] * turn22};
            for (int q = 0; q < 4; ++q) {
                j[(2 * q) * size + p] = q < used ? d[q].real() : 0.0;
                j[(2 * q + 1) * size + p] = q < used ? d[q].imag() : 0.0;
            }
        }
    }
    // Column 0 is the input line, column 1 the output line, at j_lines[row * 2 + column]. m11
    // depends on line_in through exp(-2j beta line_in), so its derivative is -2j beta m11; m21
    // holds each line once, giving -j beta m21; m22 has no line_in term.
    if (j_lines) {
        const cplx minus_j(0.0, -1.0);
        const cplx by_in[4] = {2.0 * beta * minus_j * m11, beta * minus_j * m21,
                               beta * minus_j * m21, 0.0};
        const cplx by_out[4] = {0.0, beta * minus_j * m21, beta * minus_j * m21,
                                2.0 * beta * minus_j * m22};
        for (int q = 0; q < 4; ++q) {
            const bool on = q < used;
            j_lines[(2 * q) * 2 + 0] = on ? by_in[q].real() : 0.0;
            j_lines[(2 * q + 1) * 2 + 0] = on ? by_in[q].imag() : 0.0;
            j_lines[(2 * q) * 2 + 1] = on ? by_out[q].real() : 0.0;
            j_lines[(2 * q + 1) * 2 + 1] = on ? by_out[q].imag() : 0.0;
        }
    }
}

// band is held by reference, so the band must outlive the cost; the filter spec and model are
// stored as members.
magnitude_cost::magnitude_cost(const design::filter_spec& f, const measured_band& band,
                               const resonator_lines& model)
    : f_(f), band_(band), model_(model) {
    // For example, 201 frequencies give 1206 residuals.
    set_num_residuals(magnitude_rows * int(band.size()));
    mutable_parameter_block_sizes()->push_back(unknowns{f.n}.size());
}

// The chain is rebuilt from the parameter block on every call. Each frequency then writes its rows
// at residuals + magnitude_rows * k. Any non-finite value makes the return false, which tells
// Ceres the point failed.
bool magnitude_cost::Evaluate(double const* const* parameters, double* residuals,
                              double** jacobians) const {
    const unknowns at{f_.n};
    const int size = at.size();
    const design::resonator_chain c = chain_of(f_, unknowns_from(parameters[0], size));
    double* jac = jacobians ? jacobians[0] : nullptr;
    // One workspace and one response are reused across all frequencies; respond fills r's
    // derivatives only when jac is set, and magnitude_point reads them only then.
    response_workspace w;
    point_response r;
    for (std::size_t k = 0; k < band_.size(); ++k) {
        // The derivatives only when they are asked for: the solver's trial
        // steps want the residuals alone.
        if (jac)
            respond(c, model_, at, band_.freq_mhz[k], w, r);
        else
            r.s = model_response(c, model_, band_.freq_mhz[k]);
        magnitude_point(r.s, r.d11.data(), r.d21.data(), r.d22.data(), size, band_, k,
                        residuals + magnitude_rows * k,
                        jac ? jac + std::size_t(magnitude_rows) * k * std::size_t(size) : nullptr);
    }
    return evaluation_finite(*this, residuals, jacobians);
}

complex_cost::complex_cost(const design::filter_spec& f, const measured_band& band,
                           const resonator_lines& model)
    : f_(f), band_(band), model_(model) {
    set_num_residuals(complex_rows * int(band.size()));
    mutable_parameter_block_sizes()->push_back(unknowns{f.n}.size());
    // The second block is {line_in, line_out} in mm, the order complex_point reads them in.
    mutable_parameter_block_sizes()->push_back(2);
}

bool complex_cost::Evaluate(double const* const* parameters, double* residuals,
                            double** jacobians) const {
    const unknowns at{f_.n};
    const int size = at.size();
    const design::resonator_chain c = chain_of(f_, unknowns_from(parameters[0], size));
    const double line_in = parameters[1][0], line_out = parameters[1][1];
    double* jac = jacobians ? jacobians[0] : nullptr;
    // jacobians[1] may be null while jacobians[0] is not, for example when Ceres holds the lines
    // constant; complex_point then skips the line derivatives.
    double* jac_lines = jacobians ? jacobians[1] : nullptr;
    response_workspace w;
    point_response r;
    for (std::size_t k = 0; k < band_.size(); ++k) {
        if (jac)
            respond(c, model_, at, band_.freq_mhz[k], w, r);
        else
            r.s = model_response(c, model_, band_.freq_mhz[k]);
        complex_point(r.s, r.d11.data(), r.d21.data(), r.d22.data(), size, line_in, line_out, band_,
                      k, residuals + complex_rows * k,
                      jac ? jac + std::size_t(complex_rows) * k * std::size_t(size) : nullptr,
                      jac_lines ? jac_lines + std::size_t(complex_rows) * k * 2 : nullptr);
    }
    return evaluation_finite(*this, residuals, jacobians);
}

// blocks must match the cost's parameter blocks in order and size. A failed evaluation counts as
// HUGE_VAL, so such a point sorts after every finite one. Halving the sum matches Ceres's own
// definition of cost.
double cost_at(const ceres::CostFunction& cost, const std::vector<const double*>& blocks) {
    std::vector<double> residuals(std::size_t(cost.num_residuals()));
    if (!cost.Evaluate(blocks.data(), residuals.data(), nullptr)) return HUGE_VAL;
    double sum = 0.0;
    for (const double r : residuals) sum += r * r;
    return 0.5 * sum;
}

}  // namespace brantover::fit
