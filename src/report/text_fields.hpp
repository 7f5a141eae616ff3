// Fixed-width text fields: the one place where Brantover turns values into
// characters and input lines into values. This header gathers them:
//   text20.hpp        the blank-filled 20-character texts
//   layout.hpp        layout items and the field renderers
//   console.hpp       the console and error output as destinations
//   input_fields.hpp  input lines and the number and text field readers
#pragma once

#include "report/console.hpp"
#include "report/input_fields.hpp"
#include "report/layout.hpp"
#include "shared/text20.hpp"
