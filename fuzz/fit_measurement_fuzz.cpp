// The fit on arbitrary measurements, for a measurement may come from
// anyone. What must always hold:
// - a measurement the fit cannot take is refused with one line;
// - a converged fit gives every value for each resonator and coupling of
//   the design, each one a filter of its kind can have: resonators at
//   positive frequencies within a bandwidth of the band, couplings between 0
//   and 1, external and unloaded Qs positive, couplings and external Qs
//   within a factor of two of the design's; its residual within the
//   acceptable, and advice that names elements the filter has;
// - a fit refused gives its residual, no values, and one line saying why.
//
// The bytes choose a design of 1 to 5 resonators and then the points: on an
// even grid over Fo -+ 2 BW or at frequencies of their own, with
// S-parameters either raw or the design's response disturbed by them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "design/coupled_resonators.hpp"
#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace brantover;

struct bytes {
    const std::uint8_t* data;
    std::size_t size;
    template <typename T>
    bool take(T& value) {
        if (size < sizeof value) return false;
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
        return true;
    }
};

void check_result(const fit::fit_result& r, const design::filter_spec& f,
                  const fit::fit_options& o) {
    FUZZ_CHECK(r.points > 0);
    FUZZ_CHECK(!std::isnan(r.rms_s21_db) && !std::isnan(r.rms_s11_db));
    if (!r.converged) {
        FUZZ_CHECK(r.resonators.empty() && r.k.empty() && r.advice.empty() && r.chain.f.empty());
        FUZZ_CHECK(!r.refusal.empty() && r.refusal.find('\n') == std::string::npos);
        return;
    }
    FUZZ_CHECK(r.rms_s21_db <= o.acceptable_rms_db && r.rms_s11_db <= o.acceptable_rms_db);
    FUZZ_CHECK(r.resonators.size() == std::size_t(f.n) && r.k.size() == std::size_t(f.n - 1));
    FUZZ_CHECK(r.refusal.empty());
    const double reach_low = r.band_low_hz * 1e-6 - f.bw, reach_high = r.band_high_hz * 1e-6 + f.bw;
    for (const auto& res : r.resonators)
        FUZZ_CHECK(res.f_mhz > 0.0 && res.f_mhz >= reach_low && res.f_mhz <= reach_high);
    const auto near_target = [](const fit::fitted_value& v) {
        return v.value >= 0.5 * v.target && v.value <= 2.0 * v.target;
    };
    for (const auto& k : r.k) FUZZ_CHECK(k.value > 0.0 && k.value < 1.0 && near_target(k));
    FUZZ_CHECK(r.qe_in.value > 0.0 && r.qe_out.value > 0.0);
    FUZZ_CHECK(near_target(r.qe_in) && near_target(r.qe_out));
    FUZZ_CHECK(r.qu > 0.0);
    FUZZ_CHECK(std::isfinite(r.lines.in_mm) && std::isfinite(r.lines.out_mm));
    for (const auto& a : r.advice) {
        FUZZ_CHECK(a.percent >= 0.0 && std::isfinite(a.percent));
        if (a.what == fit::element::resonator) FUZZ_CHECK(a.index >= 1 && a.index <= f.n);
        if (a.what == fit::element::coupling) FUZZ_CHECK(a.index >= 1 && a.index < f.n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bytes in{data, size};
    std::uint8_t shape = 0, flags = 0;
    if (!in.take(shape) || !in.take(flags)) return 0;
    design::filter_spec f;
    f.n = 1 + shape % 5;
    f.f0 = 1000.0;
    f.bw = (shape & 0x80) ? 10.0 : 50.0;
    f.ripple = 0.1;
    f.qu = std::numeric_limits<double>::infinity();
    const auto g = design::element_values(f);
    const design::resonator_chain designed = design::designed_chain(f, g);

    fit::fit_options o;
    o.max_iterations = 50;  // bounded time per input
    if (flags & 0x04) {
        double low = 0.0, high = 0.0;
        if (!in.take(low) || !in.take(high)) return 0;
        o.band_low_hz = low;
        o.band_high_hz = high;
    }
    const bool own_frequencies = flags & 0x01, disturbed = flags & 0x02;
    const std::size_t per_point = 8 * sizeof(float) + (own_frequencies ? sizeof(double) : 0);
    const std::size_t points = std::min<std::size_t>(in.size / per_point, 4000);
    fit::measurement m;
    for (std::size_t i = 0; i < points; ++i) {
        double freq = (f.f0 - 2.0 * f.bw + 4.0 * f.bw * double(i) / double(points)) * 1e6;
        if (own_frequencies) in.take(freq);
        float v[8];
        for (float& x : v) in.take(x);
        std::complex<double> s[4];
        for (int k = 0; k < 4; ++k) s[k] = {v[2 * k], v[2 * k + 1]};
        if (disturbed) {
            const design::s_params p = design::chain_response(designed, freq * 1e-6);
            const std::complex<double> model[4] = {p.s11, p.s21, p.s12, p.s22};
            for (int k = 0; k < 4; ++k) s[k] = model[k] * (1.0 + 1e-3 * s[k]);
        }
        m.freq.push_back(freq);
        m.s11.push_back(s[0]);
        m.s21.push_back(s[1]);
        m.s12.push_back(s[2]);
        m.s22.push_back(s[3]);
    }
    try {
        check_result(fit::fit_measurement(f, g, m, o), f, o);
    } catch (const fit::fit_error& e) {
        const std::string message = e.what();
        FUZZ_CHECK(!message.empty() && message.find('\n') == std::string::npos);
    }
    return 0;
}
