// The number typed in a settings box: the whole text must be one finite
// number (blanks may surround it), with a point as the decimal separator
// whatever the locale, as the boxes show their numbers.
#pragma once

#include "engine/kernel/number_format.h"

#include <string>

inline bool ParseSettingNumber(const std::string &s, double *out) { return CNumberParse(s, out); }
