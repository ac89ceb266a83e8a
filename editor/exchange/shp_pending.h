// The files of one shapefile set (.shp, .shx, .dbf and .cpg, and a .prj when
// one was written) written under temporary names beside their final ones and
// renamed into place only when all of them are whole; the temporary files
// are removed unless they were. A set written without a .prj takes away an
// older .prj of the final name, which would describe other numbers.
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
        if (!committed_) {
            for (const char *ext : kExtensions)
                std::remove(ChangeFileExt(temp_, ext).c_str());
            std::remove(ChangeFileExt(temp_, kOptional).c_str());
        }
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
        const std::string prj = ChangeFileExt(temp_, kOptional);
        if (std::FILE *f = std::fopen(prj.c_str(), "rb")) {
            std::fclose(f);
            if (std::rename(prj.c_str(), ChangeFileExt(final_, kOptional).c_str()) != 0) {
                for (const char *ext : kExtensions)
                    std::remove(ChangeFileExt(final_, ext).c_str());
                return false;
            }
        } else {
            std::remove(ChangeFileExt(final_, kOptional).c_str());
        }
        committed_ = true;
        return true;
    }

private:
    static constexpr const char *kExtensions[] = {".dbf", ".cpg", ".shx", ".shp"};
    static constexpr const char *kOptional = ".prj";
    std::string final_;
    std::string temp_;
    bool committed_ = false;
};
