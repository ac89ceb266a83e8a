#include "editor/tools/layer_tool.h"

#include "editor/shell/map/tpmap.h"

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
