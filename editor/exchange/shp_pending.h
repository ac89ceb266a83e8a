// The files of one shapefile set (.shp, .shx, .dbf and .cpg) written under
// temporary names beside their final ones and renamed into place only when
// all of them are whole; the temporary files are removed unless they were.
#pragma once

#include "editor/shell/support/paths.h"

#include <cstdio>
#include <iterator>
#include <string>

class TPendingShapeSet {
public:
    explicit TPendingShapeSet(const std::string &fileName)
        : final_(fileName), temp_(ChangeFileExt(fileName, "") + ".writing.shp")
    {
    }
    ~TPendingShapeSet()
    {
        if (!committed_)
            for (const char *ext : kExtensions)
                std::remove(ChangeFileExt(temp_, ext).c_str());
    }
    TPendingShapeSet(const TPendingShapeSet &) = delete;
    TPendingShapeSet &operator=(const TPendingShapeSet &) = delete;

    // The .shp name to write; the others follow it.
    const std::string &Temp() const { return temp_; }
    // Renames every file into place; False (and the files already renamed
    // taken away again) when one rename fails.
    bool Commit()
    {
        for (size_t i = 0; i < std::size(kExtensions); ++i) {
            if (std::rename(ChangeFileExt(temp_, kExtensions[i]).c_str(),
                            ChangeFileExt(final_, kExtensions[i]).c_str()) != 0) {
                for (size_t j = 0; j < i; ++j)
                    std::remove(ChangeFileExt(final_, kExtensions[j]).c_str());
                return false;
            }
        }
        committed_ = true;
        return true;
    }

private:
    static constexpr const char *kExtensions[] = {".dbf", ".cpg", ".shx", ".shp"};
    std::string final_;
    std::string temp_;
    bool committed_ = false;
};
