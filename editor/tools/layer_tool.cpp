#include "editor/tools/layer_tool.h"

#include "editor/shell/map/tpmap.h"

#include <cmath>
#include <utility>

int32_t TLayerTool::OwnsLayer(int64_t number) const
{
    const bool internal = (number & 0x10000) != 0;
    const bool ours = ((number >> 8) & 0xFF) == GroupCode;
    return internal && ours ? int32_t(GroupCode) * 256 + 1 : 0;
}

IKrtObject TLayerTool::MakeLayer(int n, const std::string &name)
{
    if (!map_)
        return {};
    const IKrtObject o = map_->NewLayer(name, LayerCode(n));
    if (!o)
        return {};
    const IKrtLayer l = o.Layer();
    l.PutSelectable(false);
    l.PutActive(false);
    l.PutNoFillColor(true);
    l.PutFillHatch(0);
    o.PutLayer(l);
    return o;
}

IKrtObject TLayerTool::GetLayer(int n) const
{
    if (!map_)
        return {};
    return map_->GetLayerByNumber(LayerCode(n));
}

double TLayerTool::UnitsPerCentimetre(int32_t unitCode)
{
    // The control's units of length and how many of each make a metre:
    // tenths of a millimetre, millimetres, centimetres, metres, kilometres,
    // then thousandths and hundredths of an inch, inches, feet, yards,
    // chains and miles.
    static const std::pair<int32_t, double> kPerMetre[] = {{1, 10000},
                                                           {2, 1000},
                                                           {3, 100},
                                                           {4, 1},
                                                           {5, 0.001},
                                                           {9, 39370.07874015748},
                                                           {10, 3937.0078740157483},
                                                           {11, 39.37007874015748},
                                                           {12, 3.2808398950131235},
                                                           {13, 1.0936132983377078},
                                                           {14, 0.04970969537898672},
                                                           {15, 0.0006213731536424907}};
    for (const auto &[code, perMetre] : kPerMetre)
        if (code == unitCode)
            return perMetre / 100;
    return 0;
}

double TLayerTool::UnitsPerCentimetre() const
{
    if (!map_)
        return 1;
    // Coordinates are kept in the base unit; a map in degrees keeps its
    // projected coordinates in the transformed unit.
    for (const int32_t kind : {1, 2})
        if (const double k = UnitsPerCentimetre(map_->GetUnits(kind)); k > 0)
            return k;
    return 1;
}

std::optional<int32_t> TLayerTool::CentiToMap(double centimetres) const
{
    const double v = std::nearbyint(centimetres * UnitsPerCentimetre());
    if (!std::isfinite(v) || v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return int32_t(v);
}
