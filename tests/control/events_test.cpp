// The engine's notification messages become the control's events, in
// order, on the thread that handles them.
#include "control_fixture.h"

#include "engine/kernel/map_notifications.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/object_store.h"
#include "platform/window.h"

#include <QTemporaryDir>

namespace {

using Events = std::vector<RecordedEvent>;

// Each row goes through SendMessageA, and both the returned value and the complete list of
// recorded events are compared, so an extra, lost or reordered event fails as surely as a wrong
// number.
TEST_F(ControlTest, EngineNotificationsBecomeEvents)
{
    struct Case {
        UINT msg;
        WPARAM w;
        LPARAM l;
        LRESULT answer;
        Events events;
    };
    // The two numbers of a state notification are not simply passed on. MAPN_UNDOREDOSTATE with w
    // 1 and l 3 becomes a pair, 459 then 460, both with state 4; l 4 gives state 8. For
    // MAPN_PASTESTATE with l 3, w picks the state of three commands. Rows with an empty list
    // demand silence: MAPN_REPAINT answers 1 and fires nothing.
    const Case cases[] = {
        {MAPN_PROGRESS, 2, 40, 0, {{EVENT_PROGRESS, {2, 40}}}},
        {MAPN_UNDOREDOSTATE,
         1,
         3,
         0,
         {{EVENT_COMMANDSTATECHANGED, {459, 4}}, {EVENT_COMMANDSTATECHANGED, {460, 4}}}},
        {MAPN_UNDOREDOSTATE,
         2,
         4,
         0,
         {{EVENT_COMMANDSTATECHANGED, {461, 8}}, {EVENT_COMMANDSTATECHANGED, {462, 8}}}},
        {MAPN_PASTESTATE, 2, 4, 0, {{EVENT_COMMANDSTATECHANGED, {449, 4}}}},
        {MAPN_PASTESTATE,
         1,
         3,
         0,
         {{EVENT_COMMANDSTATECHANGED, {448, 4}},
          {EVENT_COMMANDSTATECHANGED, {458, 4}},
          {EVENT_COMMANDSTATECHANGED, {449, 4}}}},
        {MAPN_PASTESTATE,
         2,
         3,
         0,
         {{EVENT_COMMANDSTATECHANGED, {448, 8}},
          {EVENT_COMMANDSTATECHANGED, {458, 8}},
          {EVENT_COMMANDSTATECHANGED, {449, 8}}}},
        {MAPN_UNDOREDOCAPTION, 3, 203, 0, {{EVENT_UNDOREDOCAPTION, {3, 203}}}},
        {MAPN_SELCOUNT, 5, 0, 0, {{EVENT_SELECTIONCHANGED, {5}}}},
        {MAPN_REPAINT, 0, 0, 1, {}},
        {MAPN_HELP, 0, 1234, 0, {{EVENT_HELPCALL, {1234}}}},
        {MAPN_GPSREINIT, 0, 0, 0, {{EVENT_GPSREINITSETTING, {}}}},
        {MAPN_GPSSTOP, 0, 0, 0, {{EVENT_GPSSTOP, {}}}},
        {MAPN_LISTCHANGED, 0, 0, 0, {}},
        {WM_USER + 0x102, 0, 0, 0, {}},
    };
    // The sink keeps adding to its list, so it is emptied before each row. The message number
    // printed on failure tells which row it was.
    for (const Case &c : cases) {
        sink->events.clear();
        EXPECT_EQ(SendMessageA(hwnd(), c.msg, c.w, c.l), c.answer) << c.msg;
        EXPECT_EQ(sink->events, c.events) << c.msg;
    }
    // A help request from the engine arrives as HelpCall.
    sink->events.clear();
    // This path is a direct call and answers 1, while the MAPN_HELP row above answers 0; both end
    // in the same event with the number as its one argument.
    EXPECT_EQ(GormF1Help(hwnd(), 77), 1);
    EXPECT_EQ(sink->events, (Events{{EVENT_HELPCALL, {77}}}));
}

// The pair from MAPN_UNDOREDOSTATE is used because the sink leaves between its two events, while
// the control is still delivering.
TEST_F(ControlTest, ASinkThatUnadvisesDuringAnEventStopsHearing)
{
    sink->onEvent = [&](const RecordedEvent &) {
        ComPtr<IConnectionPoint> point;
        object->FindConnectionPoint(kIMapEventsIid, point.put());
        point->Unadvise(cookie);
    };
    sink->events.clear();
    SendMessageA(hwnd(), MAPN_UNDOREDOSTATE, 1, 3);
    EXPECT_EQ(sink->events.size(), 1u) << "the second event of the pair finds no sink";
    // A later, separate notification must not reach the sink either, so the count stays at 1.
    SendMessageA(hwnd(), MAPN_SELCOUNT, 1, 0);
    EXPECT_EQ(sink->events.size(), 1u);
}

// A container that closes or replaces the document from inside one of the
// control's events is refused (0): the operation that fired the event (a
// buffer zone reporting its progress, a query walking the objects) still
// works on the record and its store, and goes on to its end. Outside the
// events the same calls work.
TEST_F(ControlTest, TheDocumentIsNotClosedOrReplacedInsideItsEvents)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string other = (dir.path() + "/other.mpd").toStdString();
    // Saved before the polygon is drawn, so the other document does not contain it.
    ASSERT_EQ(MapSave(hwnd(), other.c_str()), 1);
    const OBJHANDLE p = Polygon({{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}});
    // Buffering below takes no object handle, so the polygon is selected first.
    map_selection_Set(editing(), &p, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    // Both pointers are kept to show after the operation that the same record and kernel are still
    // in place.
    const _WNDRES *record = ctl->wndRes();
    OBJectKernel *kernel = record->kernel;
    std::vector<int32_t> answers;
    // The empty check limits the three calls to the first progress event; later ones find the
    // answers filled in.
    sink->onEvent = [&](const RecordedEvent &e) {
        if (e.id == EVENT_PROGRESS && answers.empty())
            answers = {ctl->Close(), ctl->Open(VariantFromString(other)), ctl->OpenFile(other)};
    };
    sink->events.clear();
    EXPECT_TRUE(ctl->Buffering(500, 8, 2, 1, 1, 0, 0));
    // Without a progress event the handler would never have run, and the answers below would prove
    // nothing.
    ASSERT_FALSE(sink->Of(EVENT_PROGRESS).empty());
    EXPECT_EQ(answers, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(ctl->wndRes(), record);
    EXPECT_EQ(ctl->wndRes()->kernel, kernel);
    EXPECT_TRUE(IsOBJectInDocument(kernel, p));

    // Starts at -1 so that a handler that never ran is told apart from a refusal, which is 0.
    int32_t closed = -1;
    // Recorded arguments are doubles, hence the cast of the handle. Close is tried when the walk
    // has reached the polygon itself.
    sink->onEvent = [&](const RecordedEvent &e) {
        if (e.id == EVENT_QUERYALLOBJECTS && e.args.at(1) == double(p))
            closed = ctl->Close();
    };
    sink->events.clear();
    const int32_t total = ctl->QueryAllObjects(5);
    EXPECT_EQ(closed, 0);
    // The query fires two events more than the total it returns, and the closing one carries -1 as
    // its third argument: a total of 3 would mean 5 events.
    ASSERT_EQ(int32_t(sink->events.size()), total + 2) << "the query goes on to its end";
    EXPECT_EQ(sink->events.back().args.at(2), -1.0);

    // The handler is taken away first, so that the calls below run outside the events and must
    // succeed.
    sink->onEvent = nullptr;
    EXPECT_EQ(ctl->Close(), 1);
    EXPECT_LT(ctl->QueryAllObjects(6), total) << "closed: the polygon and its zone are gone";
    EXPECT_EQ(ctl->OpenFile(other), 1);
}

} // namespace
