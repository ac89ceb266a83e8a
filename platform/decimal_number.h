// The one reader of decimal numbers in text: files, settings, fields typed
// by the user. A point is the decimal separator whatever LC_NUMERIC says;
// strtod and iostreams follow the process locale, which the GUI sets from
// the user's environment.
#pragma once

#include <cstdint>
#include <string_view>

// The whole text as a decimal number: an optional sign, digits with at most
// one point (".5" and "5." count), an optional exponent with digits. Nothing
// around it, no blanks, no "inf", "nan" or hexadecimal forms. False, and
// value 0, for anything else, also for a number beyond a double's range
// either way ("1e400", "1e-400").
bool ParseDecimal(std::string_view text, double &value);

// The whole text as a whole number from lowest to highest: blanks around it
// and one sign allowed, nothing else ("1O00", "2,5", "" are refused). False,
// and value 0, for anything else.
bool ParseWholeNumber(std::string_view text, int64_t lowest, int64_t highest, int64_t &value);
