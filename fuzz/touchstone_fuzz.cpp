// The Touchstone reader of the companion tools on arbitrary file contents,
// for measurement files may come from anyone. The first byte chooses the
// file's name (which tells a version 1.1 file's ports); the rest is the file.
// A first byte of 0xF0 or above also stretches the file past the line bound,
// which a small input could not reach: the next three bytes give a length
// about the bound, a byte repeated that many times, and where among the rest
// the run goes.
// What must always hold:
// - reading the text and reading the same bytes from a file agree: the same
//   points to the last bit, the same fault on the same line;
// - the points handed over are finite, their frequencies increase, and a
//   one-port has S11 alone;
// - what the summary says matches the points seen;
// - a fault's message holds no control character and names a line of the file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "fuzz_check.hpp"
#include "fuzz_folder.hpp"
#include "tools/touchstone_reader.hpp"

namespace {

using namespace brantover::tools;

struct seen {
    bool ok = false;
    std::vector<s_parameters> points;
    touchstone_summary summary;
    read_error error;
};

bool finite(std::complex<double> v) { return std::isfinite(v.real()) && std::isfinite(v.imag()); }

bool same_bits(const s_parameters& a, const s_parameters& b) {
    return std::memcmp(&a.frequency, &b.frequency, sizeof a.frequency) == 0 && a.s11 == b.s11 &&
           a.s21 == b.s21 && a.s12 == b.s12 && a.s22 == b.s22;
}

bool same_summary(const touchstone_summary& a, const touchstone_summary& b) {
    return a.layout.version == b.layout.version && a.layout.ports == b.layout.ports &&
           a.layout.hz_per_unit == b.layout.hz_per_unit && a.layout.format == b.layout.format &&
           a.layout.reference == b.layout.reference && a.points == b.points &&
           a.first_frequency == b.first_frequency && a.last_frequency == b.last_frequency &&
           a.first_point_line == b.first_point_line && a.notes == b.notes;
}

template <typename Source>
seen read_all(std::string_view name, Source source) {
    seen s;
    s.ok = read_touchstone(
        name, source,
        [&](const s_parameters& p) {
            FUZZ_CHECK(std::isfinite(p.frequency) && p.frequency >= 0.0);
            FUZZ_CHECK(s.points.empty() || p.frequency > s.points.back().frequency);
            FUZZ_CHECK(finite(p.s11) && finite(p.s21) && finite(p.s12) && finite(p.s22));
            // Kept only while small: the reader itself keeps nothing.
            if (s.points.size() < 4096) s.points.push_back(p);
        },
        s.summary, s.error);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const names[] = {"measured.s2p", "measured.s1p", "measured.ts"};
    const std::string_view name = names[data[0] % 3];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string stretched;
    if (data[0] >= 0xF0 && rest.size() >= 3) {
        const std::size_t length = touchstone_max_line - 128 + std::uint8_t(rest[0]);
        const char repeated = rest[1];
        const std::size_t at = std::uint8_t(rest[2]);
        rest.remove_prefix(3);
        const std::size_t split = std::min(at, rest.size());
        stretched.append(rest.substr(0, split)).append(length, repeated).append(rest.substr(split));
        rest = stretched;
    }
    const std::string_view text = rest;
    const seen from_text = read_all(name, text);

    const std::string path = fuzz_folder() + "/measured";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), std::streamsize(text.size()));
    const int fd = ::open(path.c_str(), O_RDONLY);
    FUZZ_CHECK(fd >= 0);
    const seen from_file = read_all(name, fd);
    ::close(fd);

    FUZZ_CHECK(from_text.ok == from_file.ok);
    FUZZ_CHECK(from_text.error.line == from_file.error.line);
    FUZZ_CHECK(from_text.error.message == from_file.error.message);
    FUZZ_CHECK(from_text.points.size() == from_file.points.size());
    for (std::size_t k = 0; k < from_text.points.size(); ++k)
        FUZZ_CHECK(same_bits(from_text.points[k], from_file.points[k]));

    if (from_text.ok) {
        const touchstone_summary& s = from_text.summary;
        FUZZ_CHECK(s.layout.ports == 1 || s.layout.ports == 2);
        FUZZ_CHECK(s.points >= 1 && s.points >= long(from_text.points.size()));
        FUZZ_CHECK(s.first_frequency == from_text.points.front().frequency);
        FUZZ_CHECK(s.first_point_line >= 1 &&
                   s.first_point_line <= long(std::count(text.begin(), text.end(), '\n')) + 1);
        if (s.points == long(from_text.points.size()))
            FUZZ_CHECK(s.last_frequency == from_text.points.back().frequency);
        FUZZ_CHECK(s.notes.size() <= 4);
        if (s.layout.ports == 1)
            for (const auto& p : from_text.points)
                FUZZ_CHECK(p.s21 == 0.0 && p.s12 == 0.0 && p.s22 == 0.0);
        FUZZ_CHECK(same_summary(s, from_file.summary));
    } else {
        FUZZ_CHECK(!from_text.error.message.empty());
        for (const char c : from_text.error.message)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        const long lines = long(std::count(text.begin(), text.end(), '\n')) + 1;
        FUZZ_CHECK(from_text.error.line >= 0 && from_text.error.line <= lines);
    }
    return 0;
}
