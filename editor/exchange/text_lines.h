// Text files read whole into lines, whatever their line ends.
#pragma once

#include <string>
#include <vector>

// The lines of a text file split at LF, CR LF or CR, without their ends;
// false when the file cannot be read.
bool ReadTextLines(const std::string &fileName, std::vector<std::string> &lines);
