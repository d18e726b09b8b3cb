/*
 * Stores parameter values held within each parameter's own range, so 12 in a range of 0 to 10
 * becomes 10.
 */
#include "model/Parameter.h"

#include <algorithm>
#include <cmath>

void IntParameter::SetValue(int32_t v) { value = std::clamp(v, minimum, maximum); }

// Comparisons with a NaN are false, so clamp alone would let it through.
void FloatParameter::SetValue(float v) { value = std::isnan(v) ? minimum : std::clamp(v, minimum, maximum); }
