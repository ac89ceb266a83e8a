// Texts beyond ASCII as the document holds them, in Windows-1252 (0xE9 an
// e acute, 0x80 the euro sign, 0x96 an en dash), and as the editor shows
// them.
#pragma once

struct TextBeyondAscii {
    const char *stored, *shown;
};

inline constexpr TextBeyondAscii kTextsBeyondAscii[] = {
    {"Caf\xE9", "Caf\u00e9"},
    {"\x80"
     "12",
     "\u20ac12"},
    {"A\x96"
     "B",
     "A\u2013B"},
};
