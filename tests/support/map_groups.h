// Named groups and themes made through the map wrapper, as the tests and
// scenarios build their documents.
#pragma once

#include "editor/shell/map/tpmap.h"

#include <string_view>
#include <vector>

// A new group of that name holding the members, in order; empty when the
// map would not add it.
inline IKrtObject AddNamedGroup(TPMap &map, std::string_view name,
                                const std::vector<IKrtObject> &members = {})
{
    const IKrtGroup g = IKrtGroup::New();
    g.PutName(name);
    const IKrtObject group = map.AddObject(g);
    if (group)
        for (const IKrtObject &m : members)
            map.AddToGroup(m, group);
    return group;
}

// A new theme: a named group placed in the root group, where the layer list
// and the layer properties look for themes.
inline IKrtObject AddThemeGroup(TPMap &map, std::string_view name)
{
    const IKrtObject theme = AddNamedGroup(map, name);
    const IKrtObject root = map.GetRootGroup();
    if (!theme || !root)
        return theme;
    const IKrtGroup r = root.Group();
    r.Objects().Add(theme.Group());
    root.PutGroup(r);
    return theme;
}
