// Fitting the coupled-resonator model of a design to the measured
// S-parameters of the built filter: which resonator is off, which coupling
// too tight, and by how much.
#pragma once

#include <complex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "design/coupled_resonators.hpp"
#include "design/passband.hpp"
#include "design/prototype.hpp"

namespace brantover::fit {

// A two-port measurement, ports of 50 ohm, frequencies in Hz in increasing
// order.
struct measurement {
    std::vector<double> freq;
    std::vector<std::complex<double>> s11, s21, s12, s22;
    // The passband (|S21|^2 against frequency) of the whole measured file,
    // where the points above are only the part of it a fit needs and the
    // file's first and last points (a reader that keeps only a band's
    // points fills it in); absent: found from the points.
    std::optional<design::sampled_passband> passband;
};

// The resonators the coupled-resonator model stands for. Narrow-band
// (theta0_deg 0): lumped resonators whose couplings and external Qs keep
// their values at Fo, which a filter's skirts outgrow when it is wide.
// Otherwise TEM lines shorted at one end, theta0_deg long at Fo, whose
// couplings and tapped ports follow frequency as such lines do
// (tem_lines.hpp): 90, quarter-wave lines shorted at alternate ends
// (interdigital); less, combline lines, shorted at one end and loaded by
// capacitance at the other.
struct resonator_lines {
    double theta0_deg = 0.0;
    // Each port's tap on its end resonator: the electrical height from the
    // short at Fo, degrees (tapped_lines sets them); 0, a tap whose stub to
    // the short the model leaves out.
    double tap_in_deg = 0.0, tap_out_deg = 0.0;
    bool narrow_band() const { return theta0_deg == 0.0; }
    bool quarter_wave() const { return theta0_deg == 90.0; }
};
inline constexpr resonator_lines narrow_band_model{0.0}, quarter_wave_model{90.0};

// How far an element may be off before the fit says to turn it.
struct tolerances {
    double resonator_pct_bw = 2.0;  // resonant frequency, % of BW
    double coupling_pct = 3.0;      // k(i,i+1), % of its target
    double qe_pct = 3.0;            // external Q, % of its target
};

struct fit_options {
    double band_low_hz = 0.0, band_high_hz = 0.0;  // both 0: chosen (band_for)
    tolerances tolerance;
    // A fit whose rms |dS21| or |dS11| over the band is above this has not
    // found the filter, whatever the solver says.
    double acceptable_rms_db = -30.0;
    // Port lines are looked for up to this length, either sign.
    double longest_line_mm = 1000.0;
    int max_iterations = 200;  // of each least-squares run
    // The model of TEM lines fitted beside the narrow-band one (the one that
    // matches the measurement better is kept): quarter-wave lines, or
    // combline lines of a given electrical length at Fo.
    resonator_lines lines_model = quarter_wave_model;
};

// Where the band a fit looks at comes from: the options; Fo -+ 1.5 BW, the
// design's passband with a bandwidth of skirt on each side; or the measured
// passband with skirts as wide, where the filter is off its design.
enum class band_origin : unsigned char { given, design, measured_passband };

// The band a fit looks at, Hz.
struct fit_band {
    double low_hz = 0.0, high_hz = 0.0;
    band_origin origin = band_origin::design;
    // A measured frequency in the band; a grid that ends on the band's
    // edges may miss them by a rounding, and is taken as ending there.
    bool holds(double freq_hz) const;
    double slack_hz() const { return 1e-9 * high_hz; }
};
// How the band came, for a reader: "Fo -+ 1.5 BW", "chosen about the
// measured passband", "as given".
std::string origin_text(band_origin origin);

// The options' band, or Fo -+ 1.5 BW when none is given.
fit_band band_for(const design::filter_spec& f, const fit_options& options);
// The options' band, or when none is given, the one chosen from the
// measured passband `measured` of a file whose points run from first_hz to
// last_hz: Fo -+ 1.5 BW where the passband lies within a tenth of BW of the
// design's (element values g) or its centre more than a BW from the
// design's (a filter too far from its design to tune, which the fit's
// checks refuse with the reason); otherwise the measured passband with the
// design's skirts on each side (wider in proportion where the passband is
// wider), its edges on a grid of BW / 100. Either is cut to the file's
// points where these leave at least half the skirt on each side. Where no
// closed passband is measured, Fo -+ 1.5 BW, which the fit's checks refuse
// with the reason.
fit_band band_for(const design::filter_spec& f, const std::vector<double>& g,
                  const fit_options& options, const design::sampled_passband& measured,
                  double first_hz, double last_hz);

// The most measured points of the band that a fit uses: a denser
// measurement is thinned evenly to these (every k-th point, k the smallest
// step that leaves at most these). More say nothing more about 2n + 4
// unknowns, and the fit's work and memory grow with the points.
inline constexpr std::size_t most_band_points = 2001;

// Uniform air lines between the reference planes of the measurement and
// the filter's ports; negative where the reference plane lies inside.
struct port_lines {
    double in_mm = 0.0, out_mm = 0.0;
};

// Each fitted value with the half-width of its 95 % interval (1.96
// standard deviations, from the residuals and the fit's Jacobian): over a
// band too narrow to tell the elements apart it is wide, and the value says
// little.
struct fitted_resonator {
    double f_mhz = 0.0;
    double offset_mhz = 0.0;     // from the target
    double offset_pct_bw = 0.0;  // the same in % of BW
    double ci95_mhz = 0.0;       // of f_mhz
    double target_mhz = 0.0;     // Fo; for TEM lines, their nominal (fit_result::model)
};

// A fitted value beside its design target.
struct fitted_value {
    double value = 0.0, target = 0.0;
    double deviation_pct = 0.0;  // (value / target - 1) 100
    double ci95_pct = 0.0;       // of deviation_pct
};

// One element out of tolerance: which, which way it must go and how far.
enum class element : unsigned char { resonator, coupling, qe_in, qe_out };
enum class turn : unsigned char { raise, lower };

struct tuning_advice {
    element what = element::resonator;
    int index = 0;  // resonator i, or coupling k(i,i+1); 0 for the Qe
    turn way = turn::raise;
    double mhz = 0.0;      // how far, for a resonator's frequency
    double percent = 0.0;  // of BW for a resonator, of the target otherwise
};

struct fit_result {
    // Converged: the solver stopped at a minimum, the model matches the
    // measurement to the acceptable rms, and every fitted value is one this
    // filter can have: resonators at positive frequencies no further than a
    // design bandwidth beyond the band's edges, couplings between 0 and 1,
    // positive Qs, and each coupling and external Q within a factor of two of
    // the design's. Otherwise `refusal` says why in one line and only the
    // residuals reached are given: every fitted value is left empty.
    bool converged = false;
    std::string refusal;
    double rms_s21_db = 0.0, rms_s11_db = 0.0;  // 20 log10 of the rms |dS| over the band
    double band_low_hz = 0.0, band_high_hz = 0.0;
    band_origin band_from = band_origin::design;
    // The band the fit chooses when none is given: the one to name where
    // the options' band tells too little.
    double default_low_hz = 0.0, default_high_hz = 0.0;
    int points = 0;  // measured frequencies of the band fitted (thinned evenly past 2001)
    bool one_and_a_half_port = false;  // S12 and S22 zeros: S11 and S21 fitted alone
    // The model fitted, and kept. The targets of a model of TEM lines are its
    // nominal values: those whose response over the passband is the
    // design's circuit's (a combline's couplings, stronger below Fo, pull
    // its passband down, and its nominal resonators stand above Fo).
    resonator_lines model;

    std::vector<fitted_resonator> resonators;  // [i-1]: resonator i
    std::vector<fitted_value> k;               // [i-1]: k(i,i+1)
    fitted_value qe_in, qe_out;
    double qu = 0.0;         // fitted unloaded Q, +infinity for no loss seen
    double qu_design = 0.0;  // the design's, +infinity for lossless
    double qu_ci95 = 0.0;    // of qu (+infinity where no loss is seen)
    port_lines lines;
    // Port lines half a wave (at Fo) from `lines` at one port or both that
    // fit nearly as well: the measurement cannot tell the two pairs apart,
    // and `lines` is the one without a line below 0.
    std::optional<port_lines> lines_alike;
    // Elements out of tolerance by more than their 95 % interval; `unsure`,
    // those out of tolerance by less, which the measurement does not tell
    // apart from nominal.
    std::vector<tuning_advice> advice, unsure;

    design::resonator_chain chain;  // the fitted model
};

// A measurement that cannot be fitted: one line saying why.
class fit_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Fits the design's coupled-resonator model (filter f with element values
// g) to the measurement over the band: the narrow-band model and the one
// of the options' TEM lines, and keeps the one that matches better.
fit_result fit_measurement(const design::filter_spec& f, const std::vector<double>& g,
                           const measurement& m, const fit_options& options = {});

// S-parameters of a chain of the model's resonators seen through port
// lines at freq Hz: what the network analyser shows of the fitted model.
design::s_params measured_response(const design::resonator_chain& c, const port_lines& lines,
                                   double freq_hz, const resonator_lines& model = {});

}  // namespace brantover::fit
