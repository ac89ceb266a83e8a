// A fake printer for tests: 600 dpi, Letter paper, a sheet of 5100 x 6600
// pixels of which 4900 x 6400 are printable from (50, 60), its output going
// to port (a file in the test's temporary folder).
#pragma once

#include "platform/printers.h"

#include <string>

inline FakePrinter FakeLaserPrinter(const std::string &port)
{
    FakePrinter p;
    p.device = "Laser";
    p.port = port;
    p.paperCodes = {1};
    p.paperNames = {"Letter"};
    p.paperSizes = {{2159, 2794}};
    p.dpi = 600;
    p.sheet = {5100, 6600};
    p.offset = {50, 60};
    p.printable = {4900, 6400};
    return p;
}
