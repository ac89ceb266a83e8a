#include "editor/shell/geometry/data_bundle.h"

void TDataBundle::Clear() { Records.clear(); }
