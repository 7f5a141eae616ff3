// The number of resonators a filter needs for an attenuation at a skirt
// frequency.
#pragma once

#include <cstdint>

namespace brantover {

// Number of resonators needed for attenuation a1 at skirt frequency f1, and
// the attenuation a2 it achieves. ierr = 1 (n and a2 untouched) when a1 does
// not exceed the ripple am or the skirt frequency maps to zero.
void nsectn(float am, float a1, float& a2, float fc, float f1, float fh1, float fl1,
            std::int32_t ides, std::int32_t& ierr, std::int32_t ires, std::int32_t& n);

}  // namespace brantover
