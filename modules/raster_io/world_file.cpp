/*
 * Finds the world file beside an image and turns its six numbers into positive pixel sizes and an
 * upper-left corner, giving up with nullopt at the first step that fails.
 */
#include "modules/raster_io/world_file.h"

#include "platform/world_file.h"

#include <QString>

namespace {

std::optional<WorldFile> readRasterWorldFile(const QString &path)
{
    WorldFileValues values;
    if (!ReadWorldFileValues(path.toLocal8Bit().toStdString(), values))
        return std::nullopt;
    double left = 0, top = 0, width = 0, height = 0;
    if (!WorldFilePlacement(values, left, top, width, height))
        return std::nullopt; // rotated, south-up or degenerate: no placement by corners
    WorldFile w;
    w.pixelWidth = width;
    // Placement gives a negative height, so -2.5 is stored as 2.5.
    w.pixelHeight = -height;
    w.left = left;
    w.top = top;
    return w;
}

} // namespace

std::optional<WorldFile> FindWorldFile(const std::string &imagePath)
{
    const std::string world = FindWorldFileOf(imagePath);
    if (world.empty())
        return std::nullopt;
    return readRasterWorldFile(QString::fromLocal8Bit(world.c_str()));
}
