// Text files read whole into lines, whatever their line ends, and the upper
// case their keywords are compared in.
#pragma once

#include <string>
#include <vector>

// The lines of a text file split at LF, CR LF or CR, without their ends;
// false when the file cannot be read.
bool ReadTextLines(const std::string &fileName, std::vector<std::string> &lines);
// The text with a..z in upper case, other bytes as they are.
std::string UpperAscii(std::string text);
