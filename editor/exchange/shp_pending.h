// The files of one shapefile set (.shp, .shx, .dbf and .cpg, and a .prj when
// one was written) written under temporary names beside their final ones and
// put into place only when all of them are whole; the temporary files are
// removed unless they were. A set written without a .prj takes away an older
// .prj of the final name, which would describe other numbers.
//
// The temporary names are free ones: no file of the user's beside the set is
// written over or removed. The files of an older set are set aside before
// the new ones take their names and removed only once all are in place; a
// failure on the way gives them back, so the old set stays whole. A final
// name held by something other than a file, or by a file the user may not
// write, refuses the set before anything is moved.
#pragma once

#include "editor/shell/support/paths.h"

#include <QFileInfo>
#include <QString>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

class TPendingShapeSet {
public:
    explicit TPendingShapeSet(const std::string &fileName)
        : final_(fileName), temp_(FreeName(ChangeFileExt(fileName, ""), ".writing") + ".shp")
    {
    }
    ~TPendingShapeSet()
    {
        if (!committed_)
            for (const char *ext : kAll)
                Remove(ChangeFileExt(temp_, ext));
    }
    TPendingShapeSet(const TPendingShapeSet &) = delete;
    TPendingShapeSet &operator=(const TPendingShapeSet &) = delete;

    // The .shp name to write; the others follow it.
    const std::string &Temp() const { return temp_; }
    // Puts every file into place; False, with the older set as it was, when
    // one cannot be.
    bool Commit()
    {
        const bool withPrj = Exists(ChangeFileExt(temp_, kOptional));
        // The older set's files go aside first, under free names.
        const std::string asideBase = FreeName(ChangeFileExt(final_, ""), ".replaced");
        for (const char *ext : kAll) {
            const std::string name = ChangeFileExt(final_, ext);
            std::error_code e;
            const auto status = std::filesystem::symlink_status(name, e);
            if (!std::filesystem::exists(status))
                continue;
            // A link is moved as itself, never what it points to.
            const bool link = std::filesystem::is_symlink(status);
            if (!link && (!std::filesystem::is_regular_file(status) ||
                          !QFileInfo(QString::fromStdString(name)).isWritable()))
                return GiveBack({});
            const std::string aside = asideBase + ext;
            std::filesystem::rename(name, aside, e);
            if (e)
                return GiveBack({});
            aside_.emplace_back(name, aside);
        }
        std::vector<std::string> placed;
        for (const char *ext : kAll) {
            if (ext == std::string(kOptional) && !withPrj)
                continue;
            std::error_code e;
            std::filesystem::rename(ChangeFileExt(temp_, ext), ChangeFileExt(final_, ext), e);
            if (e)
                return GiveBack(placed);
            placed.push_back(ChangeFileExt(final_, ext));
        }
        for (const auto &[name, aside] : aside_)
            Remove(aside);
        aside_.clear();
        committed_ = true;
        return true;
    }

private:
    static constexpr const char *kOptional = ".prj";
    static constexpr const char *kAll[] = {".dbf", ".cpg", ".shx", ".shp", ".prj"};

    static bool Exists(const std::string &name)
    {
        std::error_code e;
        return std::filesystem::exists(std::filesystem::symlink_status(name, e));
    }
    static void Remove(const std::string &name)
    {
        std::error_code e;
        std::filesystem::remove(name, e);
    }
    // base + tag (+ a number) such that no file of the set's extensions has
    // the name.
    static std::string FreeName(const std::string &base, const std::string &tag)
    {
        for (int n = 0;; ++n) {
            const std::string name = base + tag + (n > 0 ? std::to_string(n) : std::string());
            bool free = true;
            for (const char *ext : kAll)
                free = free && !Exists(name + ext);
            if (free)
                return name;
        }
    }
    // Takes the new files placed away and puts the older set back.
    bool GiveBack(const std::vector<std::string> &placed)
    {
        for (const std::string &name : placed)
            Remove(name);
        for (const auto &[name, aside] : aside_) {
            std::error_code e;
            std::filesystem::rename(aside, name, e);
        }
        aside_.clear();
        return false;
    }

    std::string final_;
    std::string temp_;
    std::vector<std::pair<std::string, std::string>> aside_; // final name, its name aside
    bool committed_ = false;
};
