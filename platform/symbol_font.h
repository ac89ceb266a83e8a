// The symbol font "Wingdings": documents keep its face name, and its codes
// are drawn here as their Unicode equivalents in the face that has them
// (Symbola, Debian's fonts-symbola). The codes the editor uses (its marker
// symbols) are mapped; any other code of that face draws as its
// Windows-1252 character.
#pragma once

#include "platform/types.h"

#include <QString>

#include <string_view>

inline constexpr const char *kWingdingsFace = "Wingdings";
inline constexpr const char *kSymbolStandInFace = "Symbola";

// The Unicode character of a Wingdings code, 0 for a code not mapped.
char32_t WingdingsToUnicode(BYTE code);
// Whether the face name is the symbol font's (in any case).
bool IsWingdingsFace(std::string_view face);
// The text of a face as Qt draws it: Wingdings codes mapped, other faces'
// text read as Windows-1252.
QString DecodeFontText(std::string_view face, std::string_view text);
// The family Qt draws a face with, through the face-substitution table of
// font.cpp: a face the table names gets its free face (the stand-in for
// Wingdings and Symbol, the Liberation faces for the common ones), another
// installed face itself, and an unknown or empty face the table's default,
// Liberation Sans.
QString DrawingFamily(std::string_view face);
