// The base of the exchange tests that import into or export from a map of
// the real control: a folder for their files and the map's state that a
// refused file must leave alone.
#pragma once

#include "editor/shell/map/krt_list.h"
#include "tests/editor/shell/map/map_fixture.h"

#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <string>
#include <vector>

class ExchangeMapTest : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        if (IsSkipped())
            return;
        if (IsFake())
            GTEST_SKIP() << "the exchange is checked on the real control";
    }

    // Objects, layers and the next undo and redo steps.
    struct State {
        int32_t objects;
        int32_t layers;
        int32_t undo;
        int32_t redo;
        bool operator==(const State &) const = default;
    };
    State Now() const
    {
        return {map->Control().MapObjects().Count(), map->Control().MapLayers().Count(), map->NextUndoCode,
                map->NextRedoCode};
    }

    // The names of the map's layers, in the layers' order.
    std::vector<std::string> LayerNames() const
    {
        std::vector<std::string> names;
        TMapEnumerator layers(map->Control().MapLayers());
        while (const IKrtObject l = layers.Next())
            names.push_back(l.Layer().Name());
        return names;
    }

    // The map's objects that are not texts, by primary identifier.
    std::map<std::string, IKrtObject> ById() const
    {
        std::map<std::string, IKrtObject> found;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            if (!o.PrimaryID().empty() && o.ObjectType() != otText)
                found[o.PrimaryID()] = o;
        return found;
    }

    std::string Path(const std::string &name) const { return dir.path().toStdString() + "/" + name; }
    // Writes the bytes to a file of the folder and gives its path.
    std::string Write(const std::string &bytes, const std::string &name)
    {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    QTemporaryDir dir;
};
