// The band a fit looks at. Over Fo -+ 1.5 BW a filter near its design shows
// its whole passband and a bandwidth of skirt on each side, where the
// resonators, couplings and external Qs pull the response each their own
// way. A filter built off its design (or designed for another frequency
// than the file's) shows its passband elsewhere, and the band follows it.
#include <algorithm>
#include <cmath>

#include "design/coupled_resonators.hpp"
#include "fit/fit.hpp"

namespace brantover::fit {

namespace {

// The design's own 3 dB passband over Fo -+ 1.5 BW.
design::sampled_passband designed_passband(const design::filter_spec& f,
                                           const std::vector<double>& g) {
    const design::resonator_chain c = design::designed_chain(f, g);
    constexpr int points = 3001;
    const double low = std::max(f.f0 - 1.5 * f.bw, 0.01 * f.f0), high = f.f0 + 1.5 * f.bw;
    std::vector<double> freq, power;
    for (int k = 0; k < points; ++k) {
        const double mhz = low + (high - low) * k / (points - 1);
        freq.push_back(mhz * 1e6);
        power.push_back(std::norm(design::chain_response(c, mhz).s21));
    }
    return design::half_power_band(freq, power);
}

// How far the measured passband's edges may lie from the design's for the
// design's band to stand, in BW.
constexpr double near_design_bw = 0.1;

}  // namespace

std::string origin_text(band_origin origin) {
    switch (origin) {
        case band_origin::given: return "as given";
        case band_origin::measured_passband: return "chosen about the measured passband";
        case band_origin::design: break;
    }
    return "Fo -+ 1.5 BW";
}

bool fit_band::holds(double freq_hz) const {
    return freq_hz >= low_hz - slack_hz() && freq_hz <= high_hz + slack_hz();
}

fit_band band_for(const design::filter_spec& f, const fit_options& options) {
    const bool given = options.band_low_hz != 0.0 || options.band_high_hz != 0.0;
    if (given) return {options.band_low_hz, options.band_high_hz, band_origin::given};
    return {(f.f0 - 1.5 * f.bw) * 1e6, (f.f0 + 1.5 * f.bw) * 1e6, band_origin::design};
}

fit_band band_for(const design::filter_spec& f, const std::vector<double>& g,
                  const fit_options& options, const design::sampled_passband& measured,
                  double first_hz, double last_hz) {
    fit_band band = band_for(f, options);
    if (band.origin == band_origin::given) return band;
    const design::sampled_passband designed = designed_passband(f, g);
    if (!measured.found || measured.open_below || measured.open_above || !designed.found ||
        designed.open_below || designed.open_above)
        return band;
    const double bw_hz = f.bw * 1e6;
    // The design's skirts, wider in proportion for a wider passband.
    const double scale =
        std::max(1.0, (measured.high - measured.low) / (designed.high - designed.low));
    const double below = scale * (designed.low - band.low_hz),
                 above = scale * (band.high_hz - designed.high);
    // A passband more than a bandwidth from the design's is of a filter too
    // far from its design to tune, and the design's band shows that.
    const bool near = std::fabs(measured.centre() - designed.centre()) <= bw_hz;
    if (near && (std::fabs(measured.low - designed.low) > near_design_bw * bw_hz ||
                 std::fabs(measured.high - designed.high) > near_design_bw * bw_hz)) {
        const double grid = bw_hz / 100.0;
        band.low_hz = std::floor((measured.low - below) / grid) * grid;
        band.high_hz = std::ceil((measured.high + above) / grid) * grid;
        band.origin = band_origin::measured_passband;
    }
    // A file that ends within the skirts: the skirt it holds, where that is
    // at least half of it.
    if (band.low_hz < first_hz && first_hz <= measured.low - 0.5 * below) band.low_hz = first_hz;
    if (band.high_hz > last_hz && last_hz >= measured.high + 0.5 * above) band.high_hz = last_hz;
    if (!(band.low_hz > 0.0)) band.low_hz = std::max(first_hz, 0.5 * measured.low);
    return band;
}

}  // namespace brantover::fit
