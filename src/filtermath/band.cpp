/*
 * Forms band edges from a centre and width, and derives the filter's bandwidth values from the
 * stored edges, each computed in double and stored as float.
 */
#include "filtermath/band.hpp"

namespace brantover {

band_edges band_of(float f0, float bw) {
    return {float(double(f0) - double(0.5f) * double(bw)),
            float(double(f0) + double(0.5f) * double(bw))};
}

void derive_filter_values(design_data& dd) {
    dd.bw = float(double(dd.fhigh) - double(dd.flow));
    // Uses the float-rounded bw stored just above, so that line must run first.
    dd.tembw = float(double(dd.bw) / double(dd.f0));
    dd.dwdw = float(1.0 / (double(dd.bw) * double(pi)));
}

}  // namespace brantover
