// The kinds of filter the program analyses, in one place: the codes the
// dialogue stores in design_data (4-byte integers, as the defaults file and
// the answers give them), and one table of the designs and one of the
// responses that the dialogue, the defaults reader, the report, the sweep
// and the companion tools all look up.
//
// Adding a response is one entry of `responses` plus its poles (a pole
// source that apoles forms); an entry left incomplete fails the build.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace brantover {

// The most resonators (poles) any response allows: the size of every
// per-pole array of the analysis.
inline constexpr std::int32_t max_poles = 20;

// The designs and responses, each valued by its code in design_data
// (iselect and iop).
enum class filter_design : std::int32_t { bandpass = 1, bandstop = 2, both = 3 };
enum class response : std::int32_t { chebyshev = 1, butterworth = 2, bessel = 3, linear_phase = 4 };

// design_data::iselect
namespace design_code {
inline constexpr std::int32_t bandpass = std::int32_t(filter_design::bandpass);
inline constexpr std::int32_t bandstop = std::int32_t(filter_design::bandstop);
inline constexpr std::int32_t both = std::int32_t(filter_design::both);
}  // namespace design_code

// design_data::iop
namespace response_code {
inline constexpr std::int32_t chebyshev = std::int32_t(response::chebyshev);
inline constexpr std::int32_t butterworth = std::int32_t(response::butterworth);
inline constexpr std::int32_t bessel = std::int32_t(response::bessel);
inline constexpr std::int32_t linear_phase = std::int32_t(response::linear_phase);
}  // namespace response_code

// design_data::ivswr: the sixth column of a one-filter table.
namespace format_code {
inline constexpr std::int32_t vswr = 1, return_loss = 2;
}

// design_data::istore
namespace storage_code {
inline constexpr std::int32_t store = 1, no_storage = 2;
}

// design_data::ifunc: how the number of resonators is found.
namespace method_code {
inline constexpr std::int32_t entered = 1, from_skirt = 2;
}

// design_data::ides: the filter the skirt frequency is mapped from.
namespace skirt_code {
inline constexpr std::int32_t lowpass = 1, highpass = 2, bandpass = 3, bandstop = 4;
}

struct design_kind {
    filter_design code;       // iselect
    std::string_view word;    // bporbs, as the report head prints it: "Bandpass"
    std::string_view option;  // the companion tools' word: "bandpass"
};

inline constexpr std::array<design_kind, 3> designs{{
    {filter_design::bandpass, "Bandpass", "bandpass"},
    {filter_design::bandstop, "Bandstop", "bandstop"},
    {filter_design::both, "BP & BS", "both"},
}};

// Where apoles takes a response's poles from. No source is 0, so an entry
// that leaves it out is caught below.
enum class pole_source : std::uint8_t {
    chebyshev_ellipse = 1,  // closed form from the ripple factor
    butterworth_circle,     // closed form on the unit circle
    bessel_table,           // tabulated, orders 2 to 10
    linear_phase_table,     // tabulated, orders 2 to 10
};

struct response_kind {
    response code;                 // iop
    std::string_view report_name;  // A12 of the report head and titles: "Tchebyscheff"
    std::string_view menu_line;    // the dialogue's menu entry, after "n = "
    std::string_view option;       // the companion tools' word: "chebyshev"
    std::int32_t max_n;            // most resonators allowed
    bool equal_ripple;             // a passband ripple is asked, formed into eps and counted with
    bool level_shown;              // the head shows the passband edge's level (else 0)
    pole_source poles;
};

inline constexpr std::array<response_kind, 4> responses{{
    {response::chebyshev, "Tchebyscheff", "Chebyshev (Equi-ripple passband) Response.", "chebyshev",
     20, true, true, pole_source::chebyshev_ellipse},
    {response::butterworth, " Butterworth", "Butterworth (Maximally-flat magnitude) Response.",
     "butterworth", 20, false, true, pole_source::butterworth_circle},
    {response::bessel, "      Bessel", "Bessel (Maximally flat time delay) Response (N < 11).",
     "bessel", 10, false, false, pole_source::bessel_table},
    {response::linear_phase, "Linear Phase",
     "Linear Phase: 0.05deg Equi-Ripple Phase Error (N < 11).", "linear-phase", 10, false, false,
     pole_source::linear_phase_table},
}};

// The entry of a code; null for a code no entry has.
constexpr const design_kind* find_design(std::int32_t code) {
    for (const design_kind& d : designs)
        if (std::int32_t(d.code) == code) return &d;
    return nullptr;
}
constexpr const response_kind* find_response(std::int32_t code) {
    for (const response_kind& r : responses)
        if (std::int32_t(r.code) == code) return &r;
    return nullptr;
}

// The entry of a design or response (the tables are in code order).
constexpr const design_kind& kind_of(filter_design d) { return designs[std::size_t(d) - 1]; }
constexpr const response_kind& kind_of(response r) { return responses[std::size_t(r) - 1]; }

// The entry of a response code the dialogue has checked; an unknown code
// reads as the first response.
constexpr const response_kind& response_of(std::int32_t code) {
    const response_kind* r = find_response(code);
    return r != nullptr ? *r : responses[0];
}

// Whether a response has an equal-ripple passband; no unknown code has.
constexpr bool equal_ripple(std::int32_t code) {
    const response_kind* r = find_response(code);
    return r != nullptr && r->equal_ripple;
}

namespace detail {
// Every entry complete: codes 1, 2, 3 ... in order, every text given, the
// report name exactly as wide as its field, a count the arrays hold.
constexpr bool complete(const response_kind& r, std::size_t index) {
    return std::size_t(r.code) == index + 1 && r.report_name.size() == 12 &&
           r.report_name.find_first_not_of(' ') != std::string_view::npos && !r.menu_line.empty() &&
           !r.option.empty() && r.max_n >= 1 && r.max_n <= max_poles && r.poles != pole_source{};
}
constexpr bool complete(const design_kind& d, std::size_t index) {
    return std::size_t(d.code) == index + 1 && !d.word.empty() && d.word.size() <= 8 &&
           !d.option.empty();
}
template <typename Table>
constexpr bool all_complete(const Table& table) {
    for (std::size_t k = 0; k < table.size(); ++k)
        if (!complete(table[k], k)) return false;
    return true;
}
}  // namespace detail

static_assert(detail::all_complete(responses), "a response entry is incomplete");
static_assert(detail::all_complete(designs), "a design entry is incomplete");

}  // namespace brantover
