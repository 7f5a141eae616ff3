// Lines of a rectilinear grid along one axis: through every face of the
// structure, with the cell a feature needs inside it, growing away from it by
// at most a ratio per cell up to a largest cell. The field solutions of the
// open ends and the full-wave model's mesh are laid out by it.
#pragma once

#include <vector>

namespace brantover::endfield {

// An interval of the axis and the largest cell it takes.
struct feature {
    double from = 0.0, to = 0.0;
    double cell = 0.0;
};

// Lines from `from` to `to`, both included, and through every line of
// `fixed` between them (lines closer than a millionth of the span are one).
// The cell at x is at most min(largest, cell + (ratio - 1) * distance to the
// feature) over the features; each stretch between fixed lines is divided
// into the fewest cells that keep to it, spaced by the same rule, so that a
// feature spanning a whole stretch is divided evenly.
std::vector<double> graded_lines(double from, double to, std::vector<double> fixed,
                                 const std::vector<feature>& features, double largest,
                                 double ratio);

}  // namespace brantover::endfield
