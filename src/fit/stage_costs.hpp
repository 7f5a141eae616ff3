// The residuals the least-squares solver minimizes, as Ceres cost
// functions with the model's own derivatives.
//
// The first stage sees only what port lines do not change: |S11|^2,
// |S21|^2 (against the measured S21 and S12), |S22|^2, and S21 S12
// conj(S11 S22), whose phase the lines shift alike in both products. The
// complex stage compares S11, S21, S12 and S22 themselves, seen through
// the two port lines.
#pragma once

#include <ceres/ceres.h>

#include <vector>

#include "design/prototype.hpp"
#include "fit/measured_band.hpp"
#include "fit/model.hpp"

namespace brantover::fit {

// The residual rows of one frequency, k-th of the band, per stage: from the
// model's S-parameters without port lines and, where `j` is given, their
// derivatives with respect to `size` unknowns (d11[p], d21[p], d22[p]),
// written to `j` as rows of `size`; the complex stage's rows also to
// `j_lines`, rows of 2 (the input and output lines in mm). Whatever the
// model, the rows are these: the structure's fit shares them.
inline constexpr int magnitude_rows = 6;
inline constexpr int complex_rows = 8;
void magnitude_point(const design::s_params& model, const cplx* d11, const cplx* d21,
                     const cplx* d22, int size, const measured_band& band, std::size_t k,
                     double* row, double* j);
void complex_point(const design::s_params& model, const cplx* d11, const cplx* d21, const cplx* d22,
                   int size, double line_in, double line_out, const measured_band& band,
                   std::size_t k, double* row, double* j, double* j_lines);

// One parameter block: the unknowns. Each cost is of one model of the
// resonators.
class magnitude_cost : public ceres::CostFunction {
  public:
    magnitude_cost(const design::filter_spec& f, const measured_band& band,
                   const resonator_lines& model);
    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override;

  private:
    design::filter_spec f_;
    const measured_band& band_;
    resonator_lines model_;
};

// Two parameter blocks: the unknowns and the port lines {in, out} in mm.
class complex_cost : public ceres::CostFunction {
  public:
    complex_cost(const design::filter_spec& f, const measured_band& band,
                 const resonator_lines& model);
    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override;

  private:
    design::filter_spec f_;
    const measured_band& band_;
    resonator_lines model_;
};

// Whether an evaluation's residuals (and the Jacobians asked for) are all
// finite numbers. A model far off the measurement (a resonator pulled
// through another, an external Q near nothing) can overflow; such a point
// is no evaluation: the solver is told so, and it shortens its step.
bool evaluation_finite(const ceres::CostFunction& cost, const double* residuals,
                       double** jacobians);

// Half the sum of squared residuals of a cost at the given blocks.
double cost_at(const ceres::CostFunction& cost, const std::vector<const double*>& blocks);

}  // namespace brantover::fit
