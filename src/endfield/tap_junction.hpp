// Where a tap wire meets its rod. The lines count the wire as a line between
// the covers from the side wall to the rod's surface, and the rod as its line
// up to the wire's axis; around the junction neither field is a line's: the
// rod's body takes the place of the wire's field near its end, and the
// current turns the corner from the wire into the rod. The difference is a
// series inductance in the wire's path, found as the loop's inductance (port
// in the side wall, wire, rod down to the wall it is shorted to) less the
// two lines' over their lengths.
//
// The loop's inductance is magnetostatic, with the metal perfectly
// conducting (the skin depth far below every dimension): a magnetic scalar
// potential whose flux does not enter the metal, over the lower half of the
// housing, the plane y = b/2 holding it at +-1/4 A on either side of the
// loop. The lines are solved on the same grid lines, so that what the
// staircase takes from each cancels in the difference.
#pragma once

#include "crosssection/cross_section.hpp"
#include "endfield/grid_laplace.hpp"

namespace brantover::endfield {

struct tap_junction {
    double height = 0.0;      // b: the covers at y = 0 and y = b
    double rod_centre = 0.0;  // the rod's centre from the side wall the wire leaves
    double rod_size = 0.0;    // diameter, or a bar's width along x
    crosssection::rod_shape shape = crosssection::rod_shape::round;
    double bar_thickness = 0.0;
    double rod_length = 0.0;  // from the wall it is shorted to
    double housing_length = 0.0;
    double tap = 0.0;  // the wire's axis from the wall the rod is shorted to
    double wire_diameter = 0.0;
};

// The junction's series inductance divided by mu0, in the geometry's length
// unit (negative: the loop holds less than the two lines); the wire's and
// the rod's lines are counted as the tap wire and the rod's section below
// the tap are: the wire from the side wall to the rod's surface, the rod
// from its shorted end to the wire's axis. `cells`: across the wire; at 2 it
// comes within 4 % of 3 to 5 cells, which agree more closely still (the
// lines' staircase cancels in the difference, the junction's own does not
// quite). A wire thinner than a twentieth of the housing height has those
// cells near itself alone, and the junction comes close to a grid as fine
// everywhere; it tends to a limit as the wire thins. A bar much thinner
// than the wire is the slowest to converge. Measured:
// docs/measured-figures.md.
double junction_inductance(const tap_junction& t, double cells = 2.0);

// The grid the junction is solved on. Its size grows as the logarithm of the
// housing height over the wire's diameter or a thin bar's thickness, and
// not at all with the tap's height or a bar's width beyond the housing's
// height.
grid junction_grid(const tap_junction& t, double cells = 2.0);

}  // namespace brantover::endfield
