// The limits the analysis holds its power fractions and VSWR within, so that
// every report value stays finite where it can: the sweep applies them, and
// the companion tools tell a value printed at a limit from a value computed.
#pragma once

namespace brantover::report_limits {

// Transmitted power fraction of the lossless bandpass filter, at most the
// largest float below 1: 1 minus it stays above zero, and so the bandpass
// return loss reads no lower than 10 log10(5.96e-8), about -72.247 dB, even
// where the match is perfect.
inline constexpr float most_transmitted = 0.99999994f;

// Reflected power fraction, at most this: VSWR stays near 999 and return
// loss no closer to 0 than 10 log10(0.996005), about -0.017 dB. Seen from
// the bandpass filter's transmitted side it is a floor of 1 minus it.
inline constexpr float most_reflected = 0.996005f;
inline constexpr float least_transmitted = 0.003995f;

// The largest VSWR printed; a VSWR of 999 stands for 999 or more.
inline constexpr float most_vswr = 999.0f;

}  // namespace brantover::report_limits
