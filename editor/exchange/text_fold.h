// Text from UTF-8 files into the editor's Windows-1252 strings: a character
// without a Windows-1252 form gives its base letter when it has one (a
// circumflexed w or y gives w or y), else "?".
#pragma once

#include <QString>

#include <string>

std::string FoldToWindows1252(const QString &text);
