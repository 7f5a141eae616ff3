// The filter of a stored report's header, as printed.
#include "design_tool/design_tool.hpp"
#include "shared/filter_kinds.hpp"

namespace brantover::design_tool {

bool filter_from_header(const tools::report_header& h, filter_spec& f, std::string& error) {
    f = filter_spec{};
    const response_kind* r = nullptr;
    for (const response_kind& k : responses)
        if (h.response == response_title(k.code)) r = &k;
    if (r == nullptr) {
        error = "the header names the response '" + h.response +
                "', which brantover-design does not know";
        return false;
    }
    f.resp = r->code;
    const design_kind* d = nullptr;
    for (const design_kind& k : designs)
        if (h.design == k.word) d = &k;
    if (d == nullptr) {
        error =
            "the header names the design '" + h.design + "', which brantover-design does not know";
        return false;
    }
    f.design = d->code;
    struct named {
        const char* name;
        const tools::report_value& v;
        double& into;
    };
    double poles = 0.0;
    const named values[] = {{"Fo", h.f0, f.f0},
                            {"BW", h.bw, f.bw},
                            {"the number of poles", h.poles, poles},
                            {"the ripple", h.ripple, f.ripple},
                            {"the unloaded Q", h.qu, f.qu}};
    for (const named& v : values) {
        // Butterworth, Bessel and linear-phase poles do not read the ripple.
        if (&v.v == &h.ripple && !r->equal_ripple) continue;
        if (!tools::drawable(v.v)) {
            error = std::string("the header shows ") + v.name + " as '" + v.v.text +
                    "', not as a number";
            return false;
        }
        v.into = v.v.value;
    }
    if (!r->equal_ripple) f.ripple = 0.0;
    f.n = int(poles);
    if (double(f.n) != poles) {
        error = "the header shows the number of poles as '" + h.poles.text + "'";
        return false;
    }
    if (!check_filter(f, error)) {
        error = "the header's filter cannot be designed: " + error;
        return false;
    }
    return true;
}

}  // namespace brantover::design_tool
