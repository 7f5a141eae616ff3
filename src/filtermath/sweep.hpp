// The response of the filter, one analysis frequency after another.
#pragma once

#include "filtermath/apoles.hpp"
#include "run/design_data.hpp"

namespace brantover {

// Everything shown for one analysis frequency.
struct response_row {
    float fi = 0.0f;      // MHz
    float lambda = 0.0f;  // inches
    float bpfl = 0.0f, tdbpf = 0.0f, phibpf = 0.0f, bpfswr = 0.0f, bprl = 0.0f;
    float bsfl = 0.0f, tdbsf = 0.0f, phibsf = 0.0f, bsfswr = 0.0f, bsrl = 0.0f;
    float fnorm = 0.0f;  // F/Fo
};

// The response of the filter at one frequency.
response_row evaluate(float fi, const design_data& dd, const prototype_poles& pp);

// Forms the poles, then hands one row per analysis frequency to write_row, as
// soon as it is evaluated: fi runs from fstart by float additions of delf
// while fi <= fmax. A step that no longer moves the frequency ends the sweep
// after that frequency's row. write_row returns false to stop the sweep (the
// program is ending).
template <typename RowWriter>
void sweep(const design_data& dd, prototype_poles& pp, RowWriter&& write_row) {
    apoles(dd.iop, dd.n, pp, dd.ripple, dd.tembw, dd.qu);
    float fi = dd.fstart;
    for (;;) {
        if (!write_row(evaluate(fi, dd, pp))) return;
        const float next = fi + dd.delf;
        if (next == fi) return;
        fi = next;
        if (!(fi <= dd.fmax)) return;
    }
}

}  // namespace brantover
