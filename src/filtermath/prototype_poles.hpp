// The filter mathematics: the normalized low-pass prototype of a filter, the
// resonator count for a skirt attenuation, and the frequency-by-frequency
// response. This header gathers them:
//   apoles.hpp  prototype_poles, the ripple factor and apoles
//   nsectn.hpp  the resonator count
//   band.hpp    the passband edges and the values derived from them
//   sweep.hpp   response_row, evaluate and the sweep
#pragma once

#include "filtermath/apoles.hpp"
#include "filtermath/band.hpp"
#include "filtermath/nsectn.hpp"
#include "filtermath/sweep.hpp"
