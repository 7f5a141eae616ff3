// The corrections found by Levenberg-Marquardt (Ceres) on the TEM model's
// S-parameters against the simulated ones, point by point over the band.
#include "emcorrect/extraction.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include <ceres/ceres.h>

#include "design/passband.hpp"
#include "realize/tem_model.hpp"

namespace brantover::emcorrect {

namespace {

using realize::model_correction;

// The unknowns in units that keep them near 1: pF at each open end, pF
// between each pair of neighbours (a capacitance from one open end to the
// other), nH at each junction.
int unknowns(int n) { return n + (n - 1) + 2; }

model_correction correction_of(const double* x, int n, const model_correction& start) {
    model_correction c = start;
    if (c.end_capacitance.size() == 0) c.end_capacitance = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i) c.end_capacitance(i, i) += x[i] * 1e-12;
    for (int i = 0; i + 1 < n; ++i) {
        const double mutual = x[n + i] * 1e-12;
        c.end_capacitance(i, i) += mutual;
        c.end_capacitance(i + 1, i + 1) += mutual;
        c.end_capacitance(i, i + 1) -= mutual;
        c.end_capacitance(i + 1, i) -= mutual;
    }
    for (int k = 0; k < 2; ++k) c.junction[std::size_t(k)] += x[2 * n - 1 + k] * 1e-9;
    return c;
}

struct fitted_points {
    std::vector<double> freq;
    std::vector<design::s_params> s;
};

// S11, S21 and S22, real and imaginary parts: what the model misses.
constexpr int rows_per_point = 6;

void differences(const realize::tem_structure& t, const fitted_points& b, double* out) {
    const realize::tem_model m(t, false);
    for (std::size_t k = 0; k < b.freq.size(); ++k) {
        const design::s_params s = m.response(b.freq[k]);
        const std::complex<double> d[3] = {s.s11 - b.s[k].s11, s.s21 - b.s[k].s21,
                                           s.s22 - b.s[k].s22};
        for (int j = 0; j < 3; ++j) {
            out[rows_per_point * k + 2 * std::size_t(j)] = d[j].real();
            out[rows_per_point * k + 2 * std::size_t(j) + 1] = d[j].imag();
        }
    }
}

double rms(const std::vector<double>& d) {
    double sum = 0.0;
    for (const double v : d) sum += v * v;
    // Per complex S-parameter: two rows each.
    return std::sqrt(2.0 * sum / double(d.size()));
}

struct mismatch {
    const realize::realization* r;
    const fitted_points* band;
    model_correction start;
    bool operator()(double const* const* x, double* residuals) const {
        const realize::tem_structure t = corrected_model(*r, correction_of(x[0], r->n, start));
        differences(t, *band, residuals);
        for (std::size_t k = 0; k < rows_per_point * band->freq.size(); ++k)
            if (!std::isfinite(residuals[k])) return false;
        return true;
    }
};

}  // namespace

realize::tem_structure corrected_model(const realize::realization& r,
                                       const realize::model_correction& c) {
    realize::tem_structure t = r.model;
    t.conductivity = 0.0;
    const Eigen::Index n = r.n;
    if (t.end_capacitance.size() == 0) t.end_capacitance = Eigen::MatrixXd::Zero(n, n);
    const model_correction& own = r.options.correction;
    if (own.end_capacitance.rows() == n) t.end_capacitance -= own.end_capacitance;
    if (c.end_capacitance.rows() == n) t.end_capacitance += c.end_capacitance;
    for (std::size_t k = 0; k < 2; ++k) t.wires[k].junction += c.junction[k] - own.junction[k];
    return t;
}

double half_power_centre(const response_points& p) {
    std::vector<double> power(std::min(p.freq.size(), p.s.size()));
    for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(p.s[k].s21);
    const design::sampled_passband band = design::half_power_band(p.freq, power);
    // A response that nowhere comes within 3 dB of full transmission shows
    // no passband to find a filter's corrections from.
    if (!band.found || band.highest < design::half_power(1.0)) return 0.0;
    return band.centre();
}

bool extract_correction(const realize::realization& r, const response_points& simulated,
                        const design::filter_spec& f, extraction& out, std::string& error) {
    const double centre = half_power_centre(simulated);
    if (!(centre > 0.0)) {
        error = "the simulated response has no passband (|S21| nowhere reaches -3 dB)";
        return false;
    }
    const double half_width = band_half_width * f.bw * 1e6;
    fitted_points b;
    for (std::size_t k = 0; k < simulated.freq.size() && k < simulated.s.size(); ++k)
        if (std::fabs(simulated.freq[k] - centre) <= half_width) {
            b.freq.push_back(simulated.freq[k]);
            b.s.push_back(simulated.s[k]);
        }
    const int n = r.n, size = unknowns(n);
    if (int(b.freq.size()) < 2 * size) {
        error = "the simulated response holds " + std::to_string(b.freq.size()) +
                " points over the passband and its skirts; the corrections need at least " +
                std::to_string(2 * size);
        return false;
    }

    out = extraction{};
    out.points = int(b.freq.size());
    out.low_hz = b.freq.front();
    out.high_hz = b.freq.back();
    const model_correction start = r.options.correction;
    std::vector<double> x(std::size_t(size), 0.0), d(rows_per_point * b.freq.size());
    differences(corrected_model(r, start), b, d.data());
    out.rms_before = rms(d);

    // A passband far off (a coarse mesh puts it a bandwidth or more away) is
    // first met by one capacitance on every open end, found by the secant
    // on the half-power centre; the fit starts from there.
    const auto centre_with = [&](double pf) {
        std::fill(x.begin(), x.begin() + n, pf);
        const realize::tem_model m(corrected_model(r, correction_of(x.data(), n, start)), false);
        response_points at;
        at.freq = simulated.freq;
        for (const double hz : at.freq) at.s.push_back(m.response(hz));
        return half_power_centre(at) - centre;
    };
    double x0 = 0.0, g0 = centre_with(x0), x1 = g0 > 0.0 ? 0.05 : -0.05, g1 = centre_with(x1);
    double best = std::fabs(g1) < std::fabs(g0) ? x1 : x0;
    double least = std::min(std::fabs(g0), std::fabs(g1));
    for (int step = 0; step < 12 && least > 1e-4 * f.bw * 1e6 && g1 != g0; ++step) {
        const double next = x1 - g1 * (x1 - x0) / (g1 - g0);
        if (!std::isfinite(next)) break;
        x0 = x1;
        g0 = g1;
        x1 = next;
        g1 = centre_with(x1);
        if (std::fabs(g1) < least) {
            least = std::fabs(g1);
            best = x1;
        }
    }
    // The start closest to the passband seen (a step that lost the passband
    // is not one).
    std::fill(x.begin(), x.begin() + n, best);

    auto* cost = new ceres::DynamicNumericDiffCostFunction<mismatch, ceres::CENTRAL>(
        new mismatch{&r, &b, start});
    cost->AddParameterBlock(size);
    cost->SetNumResiduals(int(d.size()));
    ceres::Problem problem;
    problem.AddResidualBlock(cost, nullptr, x.data());
    ceres::Solver::Options options;
    options.linear_solver_type = ceres::DENSE_QR;
    options.max_num_iterations = 200;
    options.function_tolerance = 1e-12;
    options.parameter_tolerance = 1e-10;
    options.logging_type = ceres::SILENT;
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    if (summary.termination_type != ceres::CONVERGENCE) {
        error =
            "the TEM model could not be fitted to the simulated response (" + summary.message + ")";
        return false;
    }
    out.correction = correction_of(x.data(), n, start);
    differences(corrected_model(r, out.correction), b, d.data());
    out.rms_after = rms(d);
    return true;
}

}  // namespace brantover::emcorrect
