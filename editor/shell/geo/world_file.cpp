#include "editor/shell/geo/world_file.h"

#include "editor/shell/support/asc_reader.h"
#include "editor/shell/support/numbers.h"

#include <cmath>
#include <filesystem>

bool TWorldFile::Read(const std::string &fileName)
{
    std::error_code ec;
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec))
        return false;
    TASCReader reader;
    if (!reader.Open(fileName))
        return false;
    double *const fields[] = {&A, &D, &B, &E, &C, &F};
    bool ok = true;
    bool complete = false; // a whole group was read
    while (!reader.Eof()) {
        for (double *field : fields) {
            std::string line;
            reader.ReadLine(line);
            // Blank lines that end the file close it, not a new group.
            while (field == fields[0] && line.empty() && !reader.Eof())
                reader.ReadLine(line);
            if (field == fields[0] && line.empty() && reader.Eof())
                return ok && complete;
            double value = 0;
            if (!ParseDecimal(line, value)) {
                ok = false;
                break;
            }
            *field = value;
            complete = complete || field == fields[5];
        }
    }
    return ok && complete;
}

bool TWorldFile::Placement(double &left, double &top, double &pixelWidth, double &pixelHeight) const
{
    for (double v : {A, D, B, E, C, F})
        if (!std::isfinite(v))
            return false;
    if (D != 0 || B != 0 || !(A > 0) || !(E < 0))
        return false;
    left = C - A / 2;
    top = F - E / 2;
    pixelWidth = A;
    pixelHeight = E;
    return true;
}
