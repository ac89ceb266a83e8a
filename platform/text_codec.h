// The one place where single-byte Windows-1252 text of the engine and the
// map file meets Qt's Unicode strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

QString FromWindows1252(std::string_view text);
// Characters without a Windows-1252 form become '?'.
std::string ToWindows1252(const QString &text);
// The Windows-1252 text with each letter in its capital form where
// Windows-1252 has one (\xE9 -> \xC9, \x9A -> \x8A, \xFF -> \x9F); letters
// whose capital it lacks (\xDF, \xB5) stay as they are. The same whatever
// the process's locale.
std::string Windows1252Upper(std::string_view text);
// The small letter of a Windows-1252 capital, and the capital of a small
// letter, the accented ones too (Y diaeresis is 0x9F and 0xFF); other bytes,
// and letters whose other case the code page lacks (sharp s, micro), stay.
char Windows1252SmallLetter(char c);
char Windows1252Capital(char c);
// Whether the Windows-1252 character is a letter (accented ones, \x8A and
// \xAA too) or a digit, whatever the process's locale.
bool IsWindows1252LetterOrDigit(char c);
// A native path (the file system's bytes) as it is shown inside a
// Windows-1252 text: the path's letters, not its bytes.
std::string PathToWindows1252(std::string_view path);
// A Windows-1252 text as the file system spells it in a file name: its
// letters in UTF-8 (ASCII stays as it is).
std::string Windows1252ToPath(std::string_view text);
