// Random sequences of a host's writes through map objects and collections,
// with values at the ends of their ranges. After every call the document
// stands where the call says: the map is marked modified exactly when the
// saved document changed, and an undo step is recorded only with a change.
#include "object_model_fixture.h"

#include "control/automation/krt_group.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/kernel/undo.h"
#include "engine/editing/window_level/window_selection.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "tests/support/saved_map_difference.h"

#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

class RandomCalls : public ObjectModelTest {
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        roads = AddLayer(9, "Roads");
        fields = AddLayer(12, "Fields");
        square = Polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
        line = Polyline({{-500, -500}, {0, -200}, {400, -300}, {900, -100}});
        text = AddText("Label", {200, 1200}, "Liberation Sans");
        other = Polygon({{2000, 0}, {2500, 0}, {2500, 500}});
        const OBJHANDLE members[] = {other, square};
        ASSERT_EQ(map_group_Create(editing(), &group, members, 2, 0), 1);
        Identify(line, "RD-17", "Mill Lane");
    }
    void settle()
    {
        UpdateWindow(hwnd());
        ctl->WaitForDrawing();
    }
    int32_t Steps() const { return Undo_KernelUndoStepsCount(ctl->wndRes()->kernel); }
    ComPtr<IDispatch> Item(OBJHANDLE h)
    {
        return Obj(On(Property("MapObjects").get(), "Item", {VariantFromLong(int32_t(h))}));
    }

    QTemporaryDir dir;
    OBJHANDLE roads = 0, fields = 0, square = 0, line = 0, text = 0, other = 0, group = 0;
};

TEST_F(RandomCalls, EveryWriteMarksTheMapExactlyWhenTheDocumentChanged)
{
    std::mt19937 random(20261217u);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    const double doubles[] = {0.0,
                              -1.0,
                              1.0,
                              250.0,
                              1e-300,
                              3e9,
                              1e308,
                              -1e308,
                              std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    const int32_t longs[] = {0, 1, -1, 7, 1000, -1000, 2147483647, -2147483647 - 1, 65536, 0x5002};
    const std::string texts[] = {"", "A1", "RD-17", std::string(200, 'x'), "\xe9t\xe9", "a&b<c"};
    const auto handles = [&] {
        return std::vector<OBJHANDLE>{square, line, text, other, group, roads, fields, 0, 0xFFFFFFF};
    };
    auto anyHandle = [&] {
        const auto h = handles();
        return h[pick(h.size())];
    };
    auto undoRedo = Property("UndoRedo");
    ASSERT_TRUE(undoRedo);

    // Errors are answers here (a null object for handle 0, a refused value):
    // only what the document does counts.
    auto Try = [](IDispatch *o, std::string_view name, std::initializer_list<Variant> args = {}) {
        HRESULT hr = S_OK;
        return o ? On(o, name, args, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &hr) : Variant();
    };
    auto TryPut = [](IDispatch *o, std::string_view name, const Variant &value) {
        return o ? PutOn(o, name, value) : S_OK;
    };
    using Call = std::function<std::string()>;
    const std::vector<Call> calls = {
        [&] {
            const OBJHANDLE h = anyHandle();
            const bool on = pick(2);
            TryPut(Item(h).get(), "IsSelected", VariantFromBool(on));
            // The selection is kept in the document but is no change of it.
            return "select: " + std::to_string(h) + " " + std::to_string(on);
        },
        [&] {
            const OBJHANDLE h = anyHandle(), to = anyHandle();
            TryPut(Item(h).get(), "hLayer", VariantFromLong(int32_t(to)));
            return "hLayer " + std::to_string(h) + " -> " + std::to_string(to);
        },
        [&] {
            const OBJHANDLE h = anyHandle(), to = anyHandle();
            TryPut(Item(h).get(), "hGroup", VariantFromLong(int32_t(to)));
            return "hGroup " + std::to_string(h) + " -> " + std::to_string(to);
        },
        [&] {
            const OBJHANDLE h = anyHandle();
            const double v = doubles[pick(std::size(doubles))];
            TryPut(Item(h).get(), "Length", VariantFromDouble(v));
            return "Length " + std::to_string(h) + " " + std::to_string(v);
        },
        [&] {
            const OBJHANDLE h = anyHandle();
            const std::string t = texts[pick(std::size(texts))];
            TryPut(Item(h).get(), pick(2) ? "PrimaryID" : "SecondaryID", VariantFromString(t));
            return "ID " + std::to_string(h) + " '" + t.substr(0, 8) + "'";
        },
        [&] {
            const OBJHANDLE h = anyHandle();
            const int32_t dx = longs[pick(std::size(longs))], dy = longs[pick(std::size(longs))];
            Try(Item(h).get(), "Move", {VariantFromLong(dx), VariantFromLong(dy)});
            return "Move " + std::to_string(h) + " " + std::to_string(dx) + "," + std::to_string(dy);
        },
        [&] {
            // A copy read back and written back, perhaps after a step away.
            const OBJHANDLE h = anyHandle();
            auto copy = Obj(Try(Item(h).get(), "Poly"));
            if (copy)
                TryPut(Item(h).get(), "Poly", VariantFromDispatch(copy.get()));
            return "Poly back " + std::to_string(h);
        },
        [&] {
            const OBJHANDLE h = anyHandle();
            auto members = Obj(Try(Obj(Try(Item(group).get(), "Group")).get(), "Objects"));
            if (members) {
                auto copy = Obj(Try(Item(h).get(), "Poly"));
                if (copy)
                    Try(members.get(), "Add", {VariantFromDispatch(copy.get())});
            }
            return "group Add " + std::to_string(h);
        },
        [&] {
            const OBJHANDLE h = anyHandle();
            auto members = Obj(Try(Obj(Try(Item(group).get(), "Group")).get(), "Objects"));
            if (members)
                Try(members.get(), "Remove", {VariantFromLong(int32_t(h))});
            return "group Remove " + std::to_string(h);
        },
        [&] {
            const bool undo = pick(2);
            const int32_t n = longs[pick(4)];
            auto top = Obj(Try(undoRedo.get(), undo ? "UndoItems" : "RedoItems", {VariantFromLong(0)}));
            const std::string caption = top ? Text(Try(top.get(), "Name")) : "";
            Try(undoRedo.get(), undo ? "Undo" : "Redo", {VariantFromLong(n)});
            // Undo and Redo give back what the steps hold, which may be
            // more or less than the document shows: they stir the state
            // for the other calls and are judged by their own tests.
            return std::string(undo ? "step: Undo " : "step: Redo ") + std::to_string(n) + " '" + caption +
                   "'";
        },
        [&] {
            const OBJHANDLE h = anyHandle();
            // The view is kept in the document but its moves are no change
            // of it; a repaint may bring a cached rectangle up to date.
            Try(Item(h).get(), pick(2) ? "Locate" : "Repaint");
            return "select: Locate or Repaint " + std::to_string(h);
        },
        [&] {
            const OBJHANDLE h = anyHandle();
            Try(Property("MapObjects").get(), "Remove", {VariantFromLong(int32_t(h))});
            return "Remove " + std::to_string(h);
        },
        [&] {
            // A new shape of points at the ends of the plane.
            auto poly = ComPtr<KrtPoly>::Adopt(new KrtPoly);
            poly->isPolyline = pick(2);
            const size_t n = pick(4);
            for (size_t i = 0; i < n; ++i)
                poly->points().Add(longs[pick(std::size(longs))], longs[pick(std::size(longs))]);
            Try(Property("MapObjects").get(), "Add", {VariantFromDispatch(poly.get())});
            return "Add shape of " + std::to_string(n);
        },
        [&] {
            const int which = int(pick(3));
            const int16_t code = int16_t(longs[pick(std::size(longs))]);
            if (which == 0)
                Try(undoRedo.get(), "BeginStep");
            else if (which == 1)
                Try(undoRedo.get(), "EndStep", {VariantFromShort(code)});
            else
                Try(undoRedo.get(), "DropStep");
            // Closing or dropping a host's step settles changes made (and
            // marked) before it.
            return "step: " + std::to_string(which) + " " + std::to_string(code);
        },
        [&] {
            const int32_t x = longs[pick(std::size(longs))], y = longs[pick(std::size(longs))];
            auto selection = Property("Selection");
            auto point = Point(x, y);
            TryPut(selection.get(), "SelectedPoint", VariantFromDispatch(point.get()));
            return "SelectedPoint " + std::to_string(x) + "," + std::to_string(y);
        },
        [&] {
            const OBJHANDLE h = anyHandle();
            const std::string t = texts[pick(std::size(texts))];
            const bool visible = pick(2);
            Try(Item(h).get(), pick(2) ? "SetPrimaryIDEx" : "SetSecondaryIDEx",
                {VariantFromString(t), VariantFromBool(visible)});
            return "IDEx " + std::to_string(h) + " '" + t.substr(0, 8) + "' " + std::to_string(visible);
        },
    };

    // Drawing settles the rectangles the layers keep: the document is
    // compared as it stands after each repaint.
    settle();
    QByteArray before = SavedInto(dir.path(), "start");
    ASSERT_FALSE(before.isEmpty());
    for (int step = 0; step < 400; ++step) {
        const Call &call = calls[pick(calls.size())];
        ctl->SetIsModified(false);
        const int32_t steps = Steps();
        const std::string what = std::to_string(step) + ": " + call();
        SCOPED_TRACE(what);
        settle();
        const bool marked = ctl->GetIsModified();
        QByteArray after = SavedInto(dir.path(), "after");
        const std::string difference = SavedMapDifference(before, after);
        if (what.find(": select") != std::string::npos) {
            EXPECT_FALSE(marked) << what;
        } else if (what.find(": step:") == std::string::npos) {
            EXPECT_EQ(marked, !difference.empty()) << what << (difference.empty() ? "" : " " + difference);
            EXPECT_TRUE(Steps() <= steps || !difference.empty()) << what << " recorded a step of nothing";
        }
        before = std::move(after);
        if (HasFailure())
            break;
    }
}

// Commands in random order over random selections, dialogs and boxes
// answered Cancel: each marks the map exactly when the saved document
// changed, and records an undo step only with a change. The view's
// commands move the view, which the document keeps but which is no change
// of it: they may not mark an unchanged map.
TEST_F(RandomCalls, EveryCommandMarksTheMapExactlyWhenTheDocumentChanged)
{
    SetMessageBoxHook([](const MessageBoxRequest &) { return IDCANCEL; });
    SetFileDialogHook([](const FileDialogRequest &) { return std::optional<std::string>(); });
    SetModalDialogHook([](QDialog &, int) { return IDCANCEL; });
    struct Restore {
        ~Restore()
        {
            SetMessageBoxHook({});
            SetFileDialogHook({});
            SetModalDialogHook({});
        }
    } restore;
    std::mt19937 random(20261218u);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    // Commands that change the document or nothing.
    const int32_t changing[] = {405, 406, 407, 410, 411, 412, 413, 414, 415, 418, 419, 426,
                                427, 428, 429, 445, 446, 447, 455, 463, 466, 476, 4001};
    // Commands that move the view or change the selection, which the
    // document keeps but which are no change of it, and those that settle
    // the rectangles the page and the texts keep (a paste of nothing
    // changes only the selection): none of them marks an unchanged map.
    const int32_t viewing[] = {400, 420, 421, 432, 433, 434, 435, 448, 469, 471, 472, 32930};
    const std::vector<OBJHANDLE> objects = {square, line, text, other, group};

    settle();
    QByteArray before = SavedInto(dir.path(), "start");
    ASSERT_FALSE(before.isEmpty());
    for (int step = 0; step < 300; ++step) {
        std::string what = std::to_string(step) + ": ";
        ctl->SetIsModified(false);
        const int32_t steps = Steps();
        bool view = false, undoing = false;
        const size_t kind = pick(7);
        if (kind == 0) {
            // A selection of some of the objects: no change of the map.
            std::vector<OBJHANDLE> chosen;
            for (const OBJHANDLE h : objects)
                if (pick(2))
                    chosen.push_back(h);
            map_selection_Set(editing(), chosen.data(), int32_t(chosen.size()), 0, 0, 0, 0, 0, 0, -1, 1, 0);
            what += "select " + std::to_string(chosen.size());
            view = true;
        } else if (kind == 1) {
            const int32_t id = viewing[pick(std::size(viewing))];
            ctl->Command(id);
            what += "view " + std::to_string(id);
            view = true;
        } else if (kind == 2) {
            // Undo and Redo give back what the steps hold, which may be more
            // or less than the document shows: they stir the state for the
            // other commands and are judged by their own tests.
            ctl->Command(pick(2) ? mCmdUndo : mCmdRedo);
            what += "undo or redo";
            undoing = true;
        } else {
            const int32_t id = changing[pick(std::size(changing))];
            ctl->Command(id);
            what += "command " + std::to_string(id);
        }
        // A tool a command left current is put down.
        if (ctl->CurrentTool() != mCmdDeselect)
            ctl->Command(472);
        SCOPED_TRACE(what);
        settle();
        const bool marked = ctl->GetIsModified();
        QByteArray after = SavedInto(dir.path(), "after");
        const std::string difference = SavedMapDifference(before, after);
        if (view) {
            EXPECT_TRUE(!marked || !difference.empty()) << what << " marked an unchanged map";
        } else if (!undoing) {
            EXPECT_EQ(marked, !difference.empty()) << what << (difference.empty() ? "" : " " + difference);
            EXPECT_TRUE(Steps() <= steps || !difference.empty()) << what << " recorded a step of nothing";
        }
        before = std::move(after);
        if (HasFailure())
            break;
    }
}

} // namespace
