// What the editing tools' tests share: a tool manager over a map on the
// fake or the real control, the map's objects read back, the document's
// saved bytes, and the mouse events of the map with and without Shift.
#pragma once

#include "tests/editor/shell/map/page_fixture.h"
#include "tests/editor/shell/support/message_hook.h"
#include "tests/editor/shell/tools/tools_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

// Equal saved documents, or where they first differ. A document keeps the
// time of day it was saved ("hh:mm:ss : Version"): that stamp is left out.
inline ::testing::AssertionResult SameBytes(std::string a, std::string b)
{
    for (std::string *bytes : {&a, &b}) {
        const size_t at = bytes->find(" : Version");
        if (at != std::string::npos && at >= 8)
            bytes->replace(at - 8, 8, "hh:mm:ss");
    }
    if (a == b)
        return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return ::testing::AssertionFailure()
           << "sizes " << a.size() << " and " << b.size() << ", first difference at byte " << i;
}

class EditingTest : public ToolsTest {
protected:
    // The document as the control saves it now.
    std::string SavedBytes()
    {
        const std::string path = dir.path().toStdString() + "/doc" + std::to_string(++saves) + ".krt";
        EXPECT_TRUE(map->Save(path));
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    }
    // A mouse move over the map, with Shift held or not.
    void Move(int32_t x, int32_t y, bool shift) { map->MouseEvent(x, y, 512, shift ? 4 : 0); }
    // The tool's Undo (id 50) as the user clicks it.
    void Undo() { mgr->ToolClick(nullptr, 50); }
    // The document saved with exactly these objects selected, each selected
    // afresh: the control's history holds no selection, so the document
    // before a step and after its undo are compared with the same one.
    std::string SavedSelecting(const std::vector<int32_t> &handles)
    {
        DeselectAll();
        for (int32_t h : handles)
            if (const IKrtObject o = map->GetObject(h))
                Select(o);
        return SavedBytes();
    }
    std::vector<int32_t> SelectedHandles() const
    {
        std::vector<int32_t> handles;
        for (const IKrtObject &o : Selected())
            handles.push_back(o.hObject());
        return handles;
    }
    static std::vector<TPoint> Vertices(const IKrtObject &o) { return PolyOf(o).Points.Items(); }
    std::vector<IKrtObject> Selected() const
    {
        std::vector<IKrtObject> all;
        TMapEnumerator e(map->GetSelected());
        for (IKrtObject o = e.Next(); o; o = e.Next())
            all.push_back(o);
        return all;
    }
    void DeselectAll()
    {
        for (const IKrtObject &o : Selected())
            o.PutIsSelected(false);
        map->UpdateSelectionTypes();
    }
    void Select(const IKrtObject &o)
    {
        o.PutIsSelected(true);
        map->UpdateSelectionTypes();
    }
    IKrtObject Text(const std::string &content, int32_t x, int32_t y, const IKrtObject &layer = {})
    {
        return map->NewText(content, x, y, nullptr, layer);
    }

    QTemporaryDir dir;
    int saves = 0;
};
