// The residuals of the structure's fit as Ceres cost functions: the same
// rows as the coupled-resonator fit's stages (fit/stage_costs.hpp), of the
// changed structure's TEM model.
//
// The derivatives with respect to the screws are exact, from the voltages
// at the open ends. Those with respect to the couplings and the taps are
// differences taken on the lossless structure, ten times quicker to
// evaluate than the lossy one: the conductor loss of an air-line filter (Qu
// 1,000 and more) changes them by about the loaded Q over Qu, a few
// percent, which slows the solver a little and moves no minimum, since the
// residuals themselves are of the lossy structure. So small a loss moves
// the response in proportion to the surface resistance: the derivative by
// q is the lossy response less the lossless one, over q.
#pragma once

#include <ceres/ceres.h>

#include "fit/measured_band.hpp"
#include "realize/tem_model.hpp"

namespace brantover::structurefit {

enum class stage : unsigned char {
    magnitude,  // one block: the unknowns; what port lines do not change
    complex     // two blocks: the unknowns and the port lines {in, out} mm
};

class structure_cost : public ceres::CostFunction {
  public:
    structure_cost(const realize::tem_structure& drawn, const fit::measured_band& band,
                   stage which);
    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override;

  private:
    const realize::tem_structure& drawn_;
    const fit::measured_band& band_;
    stage stage_;
    int size_ = 0;
};

// S-parameters of the drawn structure changed by `p`, with its loss, at
// the band's points.
std::vector<design::s_params> changed_response(const realize::tem_structure& drawn,
                                               const std::vector<double>& p,
                                               const std::vector<double>& freq_hz);

}  // namespace brantover::structurefit
