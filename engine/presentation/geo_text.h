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

struct ProjectionTag;

// Degree-based texts give thousandths of an arc second.
inline constexpr double kMilliArcSecondsPerDegree = 3600000.0;
// Printed number texts are cut to this many characters.
inline constexpr size_t kNumberTextLimit = 127;
// A number text is read up to this many characters: more than any double
// printed in fixed form (309 digits before the point), so that a value
// handed over as such a text reads back as itself, not as its first digits.
inline constexpr size_t kNumberReadLimit = 4096;

// The thousands character of the profile ("intl", "sThousand", default
// ","), read once per process.
char ProfileThousandsChar();
// ParseNumber with a given thousands character (0: none).
bool ParseNumberWith(const char *text, char decimal, char thousands, double *out);

// Loads the installed projection module whose identification text is the
// name, sets it up with the text and gives it the display projection's
// target side; 1 when loaded (the caller frees it).
int LoadSchemeProjection(const ProjectionTag *display, const char *name, const char *setup,
                         ProjectionTag *out, int noProjection);

extern "C" {

bool ParseNumber(const char *text, char decimal, double *out);
int32_t DoubleToString(double value, int32_t decimals, char decimal, std::string *out);
// buffer: at least 128 bytes.
int32_t DoubleToStringNew(double value, int32_t decimals, char decimal, char *buffer);
MAP_COORDPT ParseGeoCoordinate(const char *x, const char *y, char decimal);
void ReadGeoPoints(MAP_COORDPT *points, const char *xRows, const char *yRows, int32_t count, char decimal);
// Takes positions through the projection scheme of that name (registry
// "Presentations\Schemes\<name>": datums "1" and "2", projections "3"
// and "4" with "Setup1" and "Setup2") into the map's coordinates: the
// first projection runs Forward when the map's unit is a length, Backward
// when it is an angle, the second the other way; the scheme's datums are
// handed to them, and the points are shifted between the datums by the
// projection (a module that does not project shifts them alone). The map's
// projection keeps its own datums. Steps whose modules are not installed
// leave the points as they are.
void ProjGeoPoints(HWND window, MAP_COORDPT *points, int32_t count, const char *scheme);
// The same with both projections run Backward (direction 0) or Forward.
void ProjGeoPointsEx(HWND window, MAP_COORDPT *points, int32_t count, const char *scheme, int32_t direction);

} // extern "C"
