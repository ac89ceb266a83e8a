// Number and coordinate texts of presentation data: values in the number
// format of the user's conventions, positions in MGRS, degrees and minutes
// with hemisphere letters, hemisphere letters with decimal degrees, signed
// decimal degrees or plain integers; numbers printed with a chosen decimal
// character; geographic positions taken through a projection scheme into
// the map's coordinates.
//
// Numbers are read and printed in the "C" conventions whatever locale the
// process runs in: the decimal and thousands characters are the arguments
// and the profile's, never LC_NUMERIC's.
#pragma once

#include "engine/kernel/coords.h"
#include "platform/types.h"

#include <cstdint>
#include <string>

// Degree-based texts give thousandths of an arc second.
inline constexpr double kMilliArcSecondsPerDegree = 3600000.0;
// Number texts are limited to this many characters.
inline constexpr size_t kNumberTextLimit = 127;

// The thousands character of the profile ("intl", "sThousand", default
// ","), read once per process.
char ProfileThousandsChar();
// ParseNumber with a given thousands character (0: none).
bool ParseNumberWith(const char *text, char decimal, char thousands, double *out);

extern "C" {

bool ParseNumber(const char *text, char decimal, double *out);
int32_t DoubleToString(double value, int32_t decimals, char decimal, std::string *out);
// buffer: at least 128 bytes.
int32_t DoubleToStringNew(double value, int32_t decimals, char decimal, char *buffer);
MAP_COORDPT ParseGeoCoordinate(const char *x, const char *y, char decimal);
void ReadGeoPoints(MAP_COORDPT *points, const char *xRows, const char *yRows, int32_t count, char decimal);

} // extern "C"
