// Rows and points into curves.
#include "plot/curve_feed.hpp"

#include <cmath>

namespace brantover::plot {

// The window spans curve_pixels bins from bin_origin. Points before it only replace the held
// point, which is added first when a point reaches the window, if it was drawn. The first point
// past the end is added if drawn, and everything after it is dropped, so the line reaches both
// edges.
void feed(picture_curve& c, double x, double value, point_kind kind) {
    if (c.windowed) {
        const double from = c.points.bin_origin;
        const double to = from + c.points.bin_width * double(curve_pixels);
        if (c.past_end) return;
        if (x < from) {
            // Only the last point before the window is drawn, to its edge.
            c.holding = kind == point_kind::drawn;
            c.held = {x, value};
            return;
        }
        if (x > to) {
            c.past_end = true;
            if (kind != point_kind::drawn) return;
        }
        if (c.holding) {
            c.holding = false;
            add_point(c.points, c.held.frequency, c.held.value, point_kind::drawn);
            c.last_value = c.held.value;
        }
    }
    // A gap or left-out point clears last_value, so no jump is tested across it.
    if (c.phase && kind == point_kind::drawn) {
        if (!std::isnan(c.last_value) && phase_jumps(c.last_value, value)) break_line(c.points);
        c.last_value = value;
    } else if (kind != point_kind::drawn) {
        c.last_value = NAN;
    }
    add_point(c.points, x, value, kind);
}

void track_band(const picture_panel& panel, picture_curve& c, double x, double value) {
    const bool inside = x >= panel.band_from && x <= panel.band_to;
    // band_outside chooses which side of the band counts.
    if (inside == panel.band_outside) return;
    c.band_low = std::min(c.band_low, value);
    c.band_high = std::max(c.band_high, value);
}

}  // namespace brantover::plot
