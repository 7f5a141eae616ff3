// The response fit: Levenberg-Marquardt (Eigen) on the realized response
// against the ideal circuit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include <unsupported/Eigen/NonLinearOptimization>

#include "design/circuit.hpp"
#include "realize/correction.hpp"
#include "realize/physics.hpp"
#include "realize/response_figures.hpp"

namespace brantover::realize {

namespace {

constexpr double pi = std::numbers::pi;

// Residuals of the realized response against the ideal circuit: |S11| at
// frequencies across the passband and its edges, and |S21|^2 at the ideal
// 3 dB edges. A symmetric design keeps its symmetry: mirrored rods share
// their unknowns.
struct response_functor {
    using Scalar = double;
    enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
    using InputType = Eigen::VectorXd;
    using ValueType = Eigen::VectorXd;
    using JacobianType = Eigen::MatrixXd;

    design_state base;
    std::function<double(double)> ideal;  // |S11| of the ideal circuit at f Hz
    std::vector<double> freq_hz;
    std::array<double, 2> edge_hz{}, band_hz{};
    double cap_scale = 0.0;
    double reflection_scale = 0.0;       // |S11|^2 error counted as one unit
    double ripple = 0.0;                 // the ideal circuit's |S11| at the band edges
    std::array<double, 2> edge_slope{};  // d|S21|^2/df of the ideal circuit, per Hz

    // The unknown each loading capacitance, coupling and tap takes.
    std::vector<int> cap_of, mutual_of;
    std::array<int, 2> tap_of{};
    int unknowns = 0;

    void share_unknowns(bool symmetric) {
        const int n = base.n;
        for (int i = 0; i < n; ++i)
            cap_of.push_back(symmetric && i >= (n + 1) / 2 ? cap_of[std::size_t(n - 1 - i)]
                                                           : unknowns++);
        for (int k = 0; k + 1 < n; ++k)
            mutual_of.push_back(symmetric && k >= n / 2 ? mutual_of[std::size_t(n - 2 - k)]
                                                        : unknowns++);
        tap_of[0] = unknowns++;
        tap_of[1] = symmetric ? tap_of[0] : unknowns++;
        // Interdigital rods without a loading capacitance keep none; their
        // common length tunes them instead.
        if (base.kind == realization_kind::interdigital) {
            bool bare = false;
            for (int i = 0; i < n; ++i)
                if (base.bare[std::size_t(i)]) {
                    cap_of[std::size_t(i)] = -1;
                    bare = true;
                }
            if (bare) length_of = unknowns++;
        }
        unknowns += warps;
    }

    int length_of = -1;
    double fbw = 0.0;
    double bw_hz = 0.0;
    fit_aim aim;

    int inputs() const { return unknowns; }
    int values() const { return int(freq_hz.size()) + 2 + in_band + 2; }
    int in_band = 0;  // the first samples, inside the design band

    design_state apply(const Eigen::VectorXd& x) const {
        design_state s = base;
        for (std::size_t i = 0; i < s.loading.size(); ++i)
            if (cap_of[i] >= 0) s.loading[i] += cap_scale * x(cap_of[i]);
        if (length_of >= 0) s.length *= 1.0 + 0.5 * fbw * x(length_of);
        for (std::size_t k = 0; k < s.mutual.size(); ++k) s.mutual[k] *= std::exp(x(mutual_of[k]));
        for (std::size_t p = 0; p < 2; ++p)
            s.tap[p] = std::min(s.tap[p] * std::exp(x(tap_of[p])), 0.999 * s.length);
        return s;
    }

    // The realized structure's couplings and slopes change across the band
    // in its own way: a combline resonator's admittance is
    // cot(theta) (w C_L tan(theta) - Y), an interdigital one's goes with
    // cot(theta). Its response is compared with the ideal circuit's at the
    // frequency where the ideal circuit's variable (f/Fo - Fo/f) / FBW equals
    // the structure's own variable, both running from -1 to 1 across the
    // design band: the ripples are then compared ripple by ripple.
    // Where in the band the structure's ripples fall is theirs to choose:
    // its variable may shift and stretch (two unknowns, a twentieth each),
    // and the 3 dB edges and the return loss at the band edges are residuals
    // of their own.
    std::function<double(double)> natural;  // of f Hz
    static constexpr int warps = 2;
    double warped(const Eigen::VectorXd& x, double f) const {
        const double lo = natural(band_hz[0]), hi = natural(band_hz[1]);
        const Eigen::Index at = unknowns - warps;
        const double u =
            0.05 * x(at) + (1.0 + 0.05 * x(at + 1)) * (-1.0 + 2.0 * (natural(f) - lo) / (hi - lo));
        const double f0 = std::sqrt(band_hz[0] * band_hz[1]);
        const double band_fbw = (band_hz[1] - band_hz[0]) / f0;
        const double half = u * band_fbw / 2.0;
        return f0 * (half + std::sqrt(half * half + 1.0));
    }

    int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& r) const {
        const tem_model m(make_structure(apply(x)), false);
        const Eigen::Index exceed = Eigen::Index(freq_hz.size()) + 2;
        // Return loss short of the ideal ripple's: beyond the aim's free
        // allowance in its units, smoothly nothing above it; or, aiming at
        // the bounds, in units of 2 dB to the 4th power. About four samples
        // to a ripple.
        const auto over = [&](double s11) {
            const double short_db =
                10.0 * std::log10(std::max(s11 * s11, 1e-30) / (ripple * ripple));
            if (aim.edges == fit_aim::edge_terms::bounds) {
                const double v = short_db / first_pass.return_loss_db;
                return std::pow(0.5 * (v + std::sqrt(v * v + 1e-4)), 4.0);
            }
            const double v = (short_db - aim.free_db) / aim.unit_db;
            return 0.25 * (v + std::sqrt(v * v + 0.01));
        };
        for (std::size_t k = 0; k < freq_hz.size(); ++k) {
            const double s11 = std::abs(m.response(freq_hz[k]).s11);
            r(Eigen::Index(k)) = aim.shape *
                                 (s11 * s11 - std::pow(ideal(warped(x, freq_hz[k])), 2)) /
                                 reflection_scale;
            if (int(k) < in_band) r(exceed + Eigen::Index(k)) = over(s11);
        }
        // The shift of each 3 dB edge from the ideal circuit's, from |S21|^2
        // there through the ideal circuit's slope.
        std::array<double, 2> shift{};
        for (std::size_t e = 0; e < 2; ++e)
            shift[e] = (std::norm(m.response(edge_hz[e]).s21) - 0.5) / edge_slope[e];
        const Eigen::Index at = Eigen::Index(freq_hz.size());
        const double bw3 = edge_hz[1] - edge_hz[0];
        const double centre = (shift[0] + shift[1]) / 2.0, widening = shift[1] - shift[0];
        switch (aim.edges) {
            case fit_aim::edge_terms::each:
                for (std::size_t e = 0; e < 2; ++e)
                    r(at + Eigen::Index(e)) = shift[e] / (aim.edge_unit * bw3);
                break;
            case fit_aim::edge_terms::centre_and_width:
                r(at) = centre / (aim.edge_unit * bw_hz);
                r(at + 1) = widening / (aim.edge_unit * bw3);
                break;
            case fit_aim::edge_terms::bounds: {
                const double c = centre / (first_pass.centre * bw_hz);
                const double w = widening / (first_pass.bandwidth * bw3);
                r(at) = std::pow(c * c + 1e-8, 2.0);
                r(at + 1) = std::pow(w * w + 1e-8, 2.0);
                break;
            }
        }
        for (std::size_t e = 0; e < 2; ++e)
            r(exceed + in_band + Eigen::Index(e)) = over(std::abs(m.response(band_hz[e]).s11));
        return 0;
    }

    // Forward differences with a fixed step: the unknowns are all of order
    // one (a bandwidth of detuning, a factor e of coupling or tap height).
    int df(const Eigen::VectorXd& x, Eigen::MatrixXd& jac) const {
        constexpr double step = 1e-6;
        Eigen::VectorXd r0(values()), r1(values());
        (*this)(x, r0);
        for (Eigen::Index c = 0; c < x.size(); ++c) {
            Eigen::VectorXd moved = x;
            moved(c) += step;
            (*this)(moved, r1);
            jac.col(c) = (r1 - r0) / step;
        }
        return 0;
    }
};

}  // namespace

response_fit_stop fit_response(design_state& s, const design::filter_spec& f,
                               const std::vector<double>& g, double slope, bool symmetric,
                               bool precise, const fit_aim& aim) {
    design::filter_spec lossless = f;
    lossless.qu = HUGE_VAL;
    const auto ideal = [lossless, &g](double mhz) {
        return design::bandpass_circuit(lossless, g, mhz);
    };
    const response_figures edges = measure_response(ideal, f.f0, f.bw, f.n);
    const double fbw = f.bw / f.f0, f0 = f.f0 * 1e6;
    const double omega3 = (edges.high / f.f0 - f.f0 / edges.high) / fbw;

    response_functor fn;
    fn.base = s;
    fn.fbw = fbw;
    fn.aim = aim;
    fn.bw_hz = f.bw * 1e6;
    fn.cap_scale = 2.0 * slope * fbw / (2.0 * pi * f0);  // about a bandwidth of detuning
    fn.share_unknowns(symmetric);
    // Samples: Chebyshev points across the band (about four to a ripple,
    // crowded at the edges where the response moves most), then three on
    // each skirt up to beyond the 3 dB edge.
    std::vector<double> omega;
    fn.in_band = 4 * f.n + 6;
    for (int k = 0; k < fn.in_band; ++k) omega.push_back(std::cos(pi * (k + 0.5) / fn.in_band));
    for (const double side : {-1.0, 1.0})
        for (const double at : {1.0 + 0.5 * (omega3 - 1.0), omega3 * 1.08, omega3 * 1.2})
            omega.push_back(side * at);
    for (const double o : omega) fn.freq_hz.push_back(band_edge(f.f0, f.bw, o) * 1e6);
    fn.ideal = [ideal](double hz) { return std::abs(ideal(hz * 1e-6).s11); };
    const double theta0 = s.length * 2.0 * pi * f0 / light_speed;
    if (s.kind == realization_kind::combline)
        fn.natural = [=](double hz) { return hz / f0 * std::tan(theta0 * hz / f0); };
    else
        fn.natural = [=](double hz) { return -1.0 / std::tan(theta0 * hz / f0); };
    fn.edge_hz = {edges.low * 1e6, edges.high * 1e6};
    for (std::size_t e = 0; e < 2; ++e) {
        const double mhz = edges.low + (edges.high - edges.low) * double(e), h = 1e-4 * f.bw;
        fn.edge_slope[e] =
            (std::norm(ideal(mhz - h).s21) - std::norm(ideal(mhz + h).s21)) / (2.0 * h * 1e6);
    }
    fn.band_hz = {band_edge(f.f0, f.bw, -1.0) * 1e6, band_edge(f.f0, f.bw, 1.0) * 1e6};
    // Units of error: 2 % of the bandwidth at a 3 dB edge; 2 dB of return
    // loss short of the ideal ripple; the shape in |S11|^2 as 2 dB at the
    // ripple's peak over a quarter of the samples, so that it only keeps the
    // response well formed.
    fn.ripple = std::pow(10.0, -edges.return_loss / 20.0);
    const double shape = std::clamp(fn.ripple, 0.01, 0.1);
    fn.reflection_scale =
        (std::pow(10.0, 0.2) - 1.0) * shape * shape * std::sqrt(4.0 * double(fn.freq_hz.size()));

    Eigen::LevenbergMarquardt<response_functor> lm(fn);
    lm.parameters.maxfev = 40 * (fn.inputs() + 1);
    // A first step no longer than about a tenth of a bandwidth's detuning or
    // a tenth of a coupling: the search starts near what it looks for. The
    // bandwidths on the way need no more than a part in a thousand.
    lm.parameters.factor = 0.1;
    lm.parameters.xtol = precise ? 1e-10 : 1e-3;
    lm.parameters.ftol = precise ? 1e-12 : 1e-3;
    Eigen::VectorXd x = Eigen::VectorXd::Zero(fn.inputs());
    x.tail(response_functor::warps) << s.warp[0], s.warp[1];
    const Eigen::LevenbergMarquardtSpace::Status status = lm.minimize(x);
    s = fn.apply(x);
    s.warp = {x(fn.inputs() - 2), x(fn.inputs() - 1)};
    // Stopped at a minimum, or where the tolerances are finer than rounding
    // can tell (MINPACK's 6 to 8: nothing left to gain); not at the limit of
    // evaluations, nor on inputs it refused.
    response_fit_stop stop;
    stop.evaluations = int(lm.nfev);
    stop.limit = int(lm.parameters.maxfev);
    switch (status) {
        case Eigen::LevenbergMarquardtSpace::RelativeReductionTooSmall:
        case Eigen::LevenbergMarquardtSpace::RelativeErrorTooSmall:
        case Eigen::LevenbergMarquardtSpace::RelativeErrorAndReductionTooSmall:
        case Eigen::LevenbergMarquardtSpace::CosinusTooSmall:
        case Eigen::LevenbergMarquardtSpace::FtolTooSmall:
        case Eigen::LevenbergMarquardtSpace::XtolTooSmall:
        case Eigen::LevenbergMarquardtSpace::GtolTooSmall: stop.converged = true; break;
        default: stop.converged = false; break;
    }
    return stop;
}

bool response_fit_holds(const response_fit_stop& stop, const design_state& s,
                        const design::filter_spec& f, const std::vector<double>& g,
                        failure& error) {
    if (stop.converged) return true;
    design::filter_spec lossless = f;
    lossless.qu = HUGE_VAL;
    const response_figures ideal = measure_response(
        [&](double mhz) { return design::bandpass_circuit(lossless, g, mhz); }, f.f0, f.bw, f.n);
    const tem_model m(make_structure(s), false);
    const response_figures reached =
        measure_response([&](double mhz) { return m.response(mhz * 1e6); }, f.f0, f.bw, f.n);
    // At the limit of evaluations but within what a first pass aims at: the
    // fit's own tolerance is far finer than any figure it moves.
    const bool at_limit = stop.evaluations >= stop.limit;
    if (at_limit && measure_against(reached, ideal, f.f0, f.bw).worst() <= 1.0) return true;
    char line[400];
    std::snprintf(line, sizeof line,
                  "the response fit at %.4g MHz bandwidth did not converge: Levenberg-Marquardt "
                  "stopped %s after %d evaluations of the response, with the structure's "
                  "centre %.3g %% of BW from Fo, its 3 dB bandwidth %.3g %% from the ideal "
                  "circuit's and its return loss %.3g dB against %.3g",
                  f.bw, at_limit ? "at its limit" : "on inputs it refused", stop.evaluations,
                  100.0 * (reached.f0 - f.f0) / f.bw, 100.0 * (reached.bw_3db / ideal.bw_3db - 1.0),
                  reached.return_loss, ideal.return_loss);
    error = line;
    return false;
}

}  // namespace brantover::realize
