/*
 * Passes the six numbers to the platform's world file code, filled beforehand with the present
 * values so that whatever the reader leaves alone keeps its value.
 */
#include "editor/shell/geo/world_file.h"

#include "platform/world_file.h"

bool TWorldFile::Read(const std::string &fileName)
{
    WorldFileValues values{A, D, B, E, C, F};
    const bool ok = ReadWorldFileValues(fileName, values);
    A = values.A;
    D = values.D;
    B = values.B;
    E = values.E;
    C = values.C;
    F = values.F;
    return ok;
}

bool TWorldFile::Placement(double &left, double &top, double &pixelWidth, double &pixelHeight) const
{
    return WorldFilePlacement(WorldFileValues{A, D, B, E, C, F}, left, top, pixelWidth, pixelHeight);
}
