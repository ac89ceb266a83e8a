#include "editor/shell/map/idents.h"

#include "editor/shell/map/tpmap.h"

TLabelLook TLabelLook::Of(const IKrtText &label)
{
    TLabelLook look;
    const IKrtPoint at = label.Position();
    look.X = at.x();
    look.Y = at.y();
    look.Color = label.Color();
    const IStdFont font = label.Font();
    look.Font = {font.Name(), font.Size(), look.Color};
    look.Bold = font.Bold();
    look.HorizontalAlignment = label.HorizontalAlignment();
    look.VerticalAlignment = label.VerticalAlignment();
    look.Escapement = label.Escapement();
    look.LockTo = label.LockTo();
    return look;
}

void TLabelLook::ApplyTo(const IKrtObject &label) const
{
    const IKrtText t = label.Text();
    const IKrtPoint at = IKrtPoint::New();
    at.Putx(X);
    at.Puty(Y);
    t.PutPosition(at);
    t.PutColor(Color);
    const IStdFont font = IStdFont::Of(Font.Name, Font.Size);
    font.PutBold(Bold);
    t.PutFont(font);
    t.PutHorizontalAlignment(HorizontalAlignment);
    t.PutVerticalAlignment(VerticalAlignment);
    t.PutEscapement(Escapement);
    t.PutLockTo(LockTo);
    label.PutText(t);
}

IKrtObject TIdents::LabelOf(int32_t handle) const
{
    if (handle < 1)
        return {};
    const IKrtObject o = Map.GetObject(handle);
    return o && o.ObjectType() != otNone ? o : IKrtObject();
}

IKrtObject TIdents::PrimaryLabel(const IKrtObject &object) const { return LabelOf(object.GetHPrimaryID()); }

IKrtObject TIdents::SecondaryLabel(const IKrtObject &object) const
{
    return LabelOf(object.GetHSecondaryID());
}

bool TIdents::SetID(const IKrtObject &object, const std::string &identifier, bool visible)
{
    if (const IKrtObject holder = Map.FindObject(identifier); holder && holder.hObject() != object.hObject())
        return false;
    object.SetPrimaryIDEx(identifier, visible);
    return true;
}

IKrtObject TIdents::CopyPrimaryLabel(const IKrtObject &target, const IKrtObject &source, TPMap &sourceMap)
{
    const std::string id = source.PrimaryID();
    if (id.empty())
        return {};
    const IKrtObject label = TIdents(sourceMap).PrimaryLabel(source);
    if (!SetID(target, id, bool(label)) || !label)
        return {};
    const IKrtObject copy = PrimaryLabel(target);
    if (copy)
        TLabelLook::Of(label.Text()).ApplyTo(copy);
    return copy;
}

IKrtObject TIdents::CopySecondaryLabel(const IKrtObject &target, const IKrtObject &source, TPMap &sourceMap)
{
    const std::string id = source.SecondaryID();
    if (id.empty())
        return {};
    const IKrtObject label = TIdents(sourceMap).SecondaryLabel(source);
    // The secondary identifier is a free description: it need not be unique.
    target.SetSecondaryIDEx(id, bool(label));
    if (!label)
        return {};
    const IKrtObject copy = SecondaryLabel(target);
    if (copy)
        TLabelLook::Of(label.Text()).ApplyTo(copy);
    return copy;
}
