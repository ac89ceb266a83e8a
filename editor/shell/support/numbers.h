// Numbers in files and on screen are read and written with a point as the
// decimal separator, whatever the locale (LC_NUMERIC) says.
#pragma once

#include "platform/decimal_number.h"

#include <string>

// The number in fixed notation with the given decimals.
std::string FormatFixed(double value, int decimals);
// printf's "%.*E": one digit, the point, digits more digits, "E", the
// exponent's sign and at least two digits.
std::string FormatScientific(double value, int digits);
