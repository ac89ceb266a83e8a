// A host of the map control on a real X display (the control's test starts
// it under Xvfb): it creates the control by ProgID through the automation
// layer, opens a document, zooms, waits until the drawing thread reports the
// end of its paint, grabs the X screen where the control shows and compares
// it with the engine's own paint of that view.
//   control_host <document.mpd> <screen.png> <engine.png>
// Exit code 0 when the screen shows the engine's picture.
//   control_host --legends <document.mpd>
// works the legends of a document that holds presentations as a user and
// a host program do: the legend tool places one through the wizard, a
// double click reopens it, the move tool moves it, a KrtLegend is added,
// written back and read, and deleting a presentation is undone. Exit code 0
// when every step did what it should.
#include "control/control_ids.h"
#include "control/map_ctrl.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/kernel/dialogs/processing_dlg.h"
#include "engine/presentation/grid/grid_engine.h"
#include "engine/presentation/grid/grid_wizard.h"
#include "engine/presentation/legend/legend.h"
#include "engine/presentation/legend/legend_wizard.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/editing/window_level/window_selection.h"
#include "platform/modal_dialog.h"
#include "engine/editing/window_level/map_painting.h"
#include "platform/automation_bstr.h"
#include "platform/automation_control.h"
#include "platform/automation_creation.h"
#include "platform/dc.h"
#include "platform/window.h"
#include "platform/message_box.h"
#include "tests/control/host/host_support.h"
#include "tests/engine/presentation/topics_click.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Hears Progress and remembers whether the drawing thread finished.
class ProgressSink : public ComObject<IDispatch> {
public:
    // The control's events are told apart by number in Invoke, so no names need to be resolved.
    HRESULT GetIDsOfNames(std::span<const std::string>, std::span<DISPID>) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, WORD, DISPPARAMS &params, VARIANT *, EXCEPINFO *, UINT *) override
    {
        // Arguments lie in rgvarg in reverse order, the last one first. The test therefore matches
        // Progress(6, -2): index 1 holds the 6 and index 0 the -2.
        if (id == EVENT_PROGRESS && params.cArgs == 2 && params.rgvarg[1].lVal == 6 &&
            params.rgvarg[0].lVal == -2)
            ++finished;
        if (id == EVENT_OBJECTADD && params.cArgs == 1)
            added.push_back(OBJHANDLE(params.rgvarg[0].lVal));
        return S_OK;
    }
    // A count, not a flag: main sets it to 0 just before the zoom, so that only passes ending
    // afterwards are taken for the zoom's.
    int finished = 0;
    std::vector<OBJHANDLE> added;

protected:
    // Whoever asks for the events' own interface receives this object's IDispatch; other ids go to
    // the base class.
    void *FindInterface(const IID &iid) override
    {
        return iid == kIMapEventsIid ? static_cast<IDispatch *>(this)
                                     : ComObject<IDispatch>::FindInterface(iid);
    }
};

// Events are handled until `done` holds; the bound only keeps an event that
// never comes from hanging the run, however loaded the machine.
bool WaitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // handling an event. Each round handles events for about 50 ms at most, which keeps the
    // two-minute bound in force.
    while (!done()) {
        if (clock.elapsed() > 120000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Returns 1 so that a caller can report and leave in one statement; in main that value is the exit
// code.
int Fail(const char *why)
{
    std::fprintf(stderr, "control_host: %s\n", why);
    return 1;
}

// Shared by the checks of both roads. Check only adds to it, and Legends and Grid return it as
// their result.
int failures = 0;

Variant GetByName(IDispatch *object, const char *name)
{
    return CallByName(object, name, DISPATCH_PROPERTYGET);
}

// A value of another type gives an empty text, so the union is not read as a string it does not
// hold, and a comparison with a title simply fails.
std::string GetTextByName(IDispatch *object, const char *name)
{
    const Variant v = GetByName(object, name);
    return v.vt == VT_BSTR ? BstrToWindows1252(v.bstrVal) : std::string();
}

// Notes the failure and lets the run go on, so one run can show several; steps that need an
// earlier result have to test for it themselves.
void Check(bool ok, const char *what)
{
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "control_host: check failed: %s\n", what);
    }
}

// The legends' road. The wizard's pages answer as a user would: the first
// presentation, then Finish.
int Legends(IDispatch *map, CMapCtrl *ctl, ProgressSink *sink)
{
    OBJectKernel *kernel = ctl->wndRes()->kernel;
    const HWND hwnd = ctl->hwnd();
    std::vector<int> pages;
    // Runs in place of each modal dialog and records its id, which lets the later checks compare
    // the exact order of pages. Dialogs other than the three legend pages are cancelled.
    SetModalDialogHook([&](QDialog &dialog, int id) {
        pages.push_back(id);
        if (id == kLegendPresTemplate) {
            auto *tree = DialogItemAs<QTreeWidget>(&dialog, kLegendPresTree);
            // A tree without a first group or without a presentation in it cancels the wizard,
            // because the next line takes that child without asking.
            if (!tree || !tree->topLevelItem(0) || tree->topLevelItem(0)->childCount() == 0)
                return WIZ_CANCEL;
            tree->setCurrentItem(tree->topLevelItem(0)->child(0));
            DialogItemAs<QPushButton>(&dialog, WIZ_NEXT)->click();
            return dialog.result();
        }
        if (id == kLegendTemplate || id == kLegendPieTemplate) {
            DialogItemAs<QPushButton>(&dialog, WIZ_FINISH)->click();
            return dialog.result();
        }
        return WIZ_CANCEL;
    });
    // Uses the view as it is at the moment of the call, so pixels from two calls can be compared
    // only while the view stays the same.
    auto window = [&](MAP_COORDPT m) {
        POINT w{};
        PM_MapToWindow(ctl->view(), &m, &w, 1);
        return QPoint(w.x, w.y);
    };
    // Reads the record from the store anew each time; this is what makes the copies taken before
    // and after the move differ.
    auto bound = [&](OBJHANDLE l) {
        LegendRecord r{};
        LegendRead(kernel, l, &r);
        return r;
    };
    // The mean of two opposite corners, taken in pixels, so it does not matter which way the map's
    // y axis runs: (20, 80) and (60, 40) give (40, 60).
    auto centre = [&](OBJHANDLE l) {
        const LegendRecord r = bound(l);
        return (window({r.bound[0], r.bound[1]}) + window({r.bound[2], r.bound[3]})) / 2;
    };
    // Goes by name through the automation layer, as a host program would. True means that the call
    // was accepted, not that the command had its effect; the checks after it look at that.
    auto command = [&](int id) {
        HRESULT hr = S_OK;
        CallByName(map, "Command", DISPATCH_METHOD, std::vector<Variant>{VariantFromLong(id)}, &hr);
        return hr == S_OK;
    };
    const OBJHANDLE list = GetRootOBJect(hwnd, CLASS_PRESLIST);
    const OBJHANDLE presentation = P_GetNth(kernel, list, 0);
    Check(presentation != 0, "the document holds a presentation");

    // The legend tool: a click places a legend through the wizard.
    Check(command(mCmdLegend), "Command(424)");
    // Taken after the tool is chosen and before the click, so the one step more counted below
    // belongs to the click alone.
    const int stepsBefore = Undo_KernelUndoStepsCount(kernel);
    // The click is handled before this returns, wizard included, because the hook presses the
    // buttons from inside it. The pages can therefore be compared at once.
    QTest::mouseClick(ctl, Qt::LeftButton, {}, QPoint(60, 50));
    Check(pages == std::vector<int>{kLegendPresTemplate, kLegendTemplate},
          "the wizard's pages after the click");
    Check(sink->added.size() == 1, "one ObjectAddEvent");
    // Handle 0 stands in when no event came, so the checks that follow do not index an empty list.
    const OBJHANDLE legend = sink->added.empty() ? 0 : sink->added[0];
    Check(GetOBJectClassID(kernel, legend) == CLASS_LEGEND, "the event names a legend");
    Check(GetPresFromLegend(kernel, legend) == presentation, "for the presentation chosen");
    Check(Undo_KernelUndoStepsCount(kernel) == stepsBefore + 1 && Undo_CurrentStep(kernel).code == 6,
          "one undo step 6");

    // A double click on the selected legend reopens the wizard.
    Check(command(mCmdDeselect), "Command(400)");
    const QPoint inside = centre(legend);
    QTest::mouseClick(ctl, Qt::LeftButton, {}, inside);
    int32_t count = 0;
    OBJHANDLE first = 0;
    map_selection_Get(hwnd, &count, &first, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, 0);
    Check(count == 1 && first == legend, "a click selects the legend");
    // Forgets the pages of the first pass. The legend has its presentation by now, so only the
    // legend page may appear.
    pages.clear();
    QTest::mouseDClick(ctl, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(ctl, Qt::LeftButton, {}, inside);
    Check(pages == std::vector<int>{kLegendTemplate}, "a double click opens the legend page");

    // The move tool moves it.
    const LegendRecord before = bound(legend);
    Check(command(mCmdObjectMove), "Command(416)");
    QTest::mousePress(ctl, Qt::LeftButton, {}, inside);
    // Four moves of (10, 8) pixels add up to the (40, 32) at which the button is released. The
    // events are built by hand with the left button held, which is what makes them a drag.
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = inside + QPoint(10, 8) * i;
        QMouseEvent e(QEvent::MouseMove, p, ctl->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(ctl, &e);
    }
    QTest::mouseRelease(ctl, Qt::LeftButton, {}, inside + QPoint(40, 32));
    const LegendRecord after = bound(legend);
    const QPoint moved =
        window({after.bound[0], after.bound[3]}) - window({before.bound[0], before.bound[3]});
    // Both corners are rounded to whole pixels, so the difference may be off by one. The width
    // below is compared exactly, since it is in map units.
    Check(std::abs(moved.x() - 40) <= 1 && std::abs(moved.y() - 32) <= 1, "moved with the pointer");
    Check(after.bound[2] - after.bound[0] == before.bound[2] - before.bound[0], "its size kept");

    // Automation: a KrtLegend added, read back and written back.
    HRESULT hr = S_OK;
    const Variant objects = CallByName(map, "MapObjects", DISPATCH_PROPERTYGET, {}, &hr);
    ComPtr<IDispatch> auto_;
    CreateObject("KrtLib.KrtLegend", IDispatch::kIid, auto_.putVoid());
    Check(hr == S_OK && objects.vt == VT_DISPATCH && auto_, "MapObjects and a KrtLegend");
    // Leaves on a failure from any check so far: the steps below use the two objects without
    // testing them again.
    if (failures)
        return failures;
    PutByName(auto_.get(), "hPresentation", VariantFromLong(int32_t(presentation)));
    PutByName(auto_.get(), "Title", VariantFromString("By automation"));
    ComPtr<IDispatch> position;
    CreateObject("KrtLib.KrtPoint", IDispatch::kIid, position.putVoid());
    // Read again after the move, so the new legend is placed relative to where the first one
    // stands now: same x, and y smaller by 5000 map units.
    const LegendRecord placed = bound(legend);
    PutByName(position.get(), "x", VariantFromLong(placed.bound[0]));
    PutByName(position.get(), "y", VariantFromLong(placed.bound[1] - 5000));
    PutByName(auto_.get(), "Position", VariantFromDispatch(position.get()));
    CallByName(objects.pdispVal, "Add", DISPATCH_METHOD,
               std::vector<Variant>{VariantFromDispatch(auto_.get())}, &hr);
    // The handle is read from the same KrtLegend that was given to Add, which must have filled it
    // in; the class check then shows that it names a real legend.
    const OBJHANDLE second = OBJHANDLE(GetByName(auto_.get(), "hObject").lVal);
    Check(hr == S_OK && GetOBJectClassID(kernel, second) == CLASS_LEGEND, "Add made a legend");
    Check(Undo_CurrentStep(kernel).code == 6, "as undo step 6");
    // The collection is asked with the object's handle, not with a position.
    const Variant item = CallByName(objects.pdispVal, "Item", DISPATCH_PROPERTYGET,
                                    std::vector<Variant>{VariantFromLong(int32_t(second))}, &hr);
    Check(hr == S_OK && item.vt == VT_DISPATCH, "the legend's KrtObject");
    // The item is used below without another test, so a failure ends the road here.
    if (failures)
        return failures;
    const Variant read = GetByName(item.pdispVal, "Legend");
    Check(read.vt == VT_DISPATCH && GetTextByName(read.pdispVal, "Title") == "By automation",
          "read back with its title");
    Check(GetByName(read.pdispVal, "hPresentation").lVal == int32_t(presentation), "and its presentation");
    PutByName(read.pdispVal, "Title", VariantFromString("Written back"));
    // Puts the changed legend back into its object. The check after it reads the record in the
    // store, not the automation object, so it shows that the title reached the document.
    PutByName(item.pdispVal, "Legend", read);
    Check(LegendTitle(bound(second)) == "Written back", "written back");

    // Deleting the presentation takes its legends; undo brings them back.
    ctl->StopDrawingThread();
    DeletePresentation(kernel, presentation);
    // Closes the deletion as one undo step, so that the single undo command below brings back the
    // presentation together with both legends.
    Undo_SetNewStep(hwnd, kernel, kUndoPresentationDelete);
    Check(!IsOBJectInDocument(kernel, legend) && !IsOBJectInDocument(kernel, second), "deleted with it");
    Check(command(mCmdUndo), "Command(459)");
    Check(IsOBJectInDocument(kernel, legend) && IsOBJectInDocument(kernel, second), "back after undo");
    Check(GetPresFromLegend(kernel, legend) == presentation, "describing it again");
    SetModalDialogHook({});
    return failures;
}

// The grid's road: samples put on the X clipboard by xclip, the
// presentation command (441) answered as a user would (the clipboard's
// value column, the grid kind, the projection step finished, cells of 100
// units, Finish), the computation under its progress window.
int Grid(IDispatch *map, CMapCtrl *ctl)
{
    OBJectKernel *kernel = ctl->wndRes()->kernel;
    const HWND hwnd = ctl->hwnd();
    std::string samples = "x\ty\tvalue\r\n";
    // Thirty samples at the centres of blocks of 500 by 480 units, x from 250 to 2750 and y from
    // 240 to 2160, with values from 1 to 10. For i 2 and j 3 the line reads 1250, 1680 and (14 +
    // 9) % 10 + 1 = 4.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            samples += std::to_string(250 + i * 500) + "\t" + std::to_string(240 + j * 480) + "\t" +
                       std::to_string((i * 7 + j * 3) % 10 + 1) + "\r\n";
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-i"});
    if (!xclip.waitForStarted(60000))
        return Fail("xclip did not start");
    xclip.write(samples.c_str());
    // xclip reads until its input ends, so without this it would go on waiting and the next step
    // would time out.
    xclip.closeWriteChannel();
    if (!xclip.waitForFinished(60000) || xclip.exitCode() != 0)
        return Fail("xclip failed");
    // The end of xclip does not mean that Qt has noticed the new owner of the clipboard; that
    // comes as an event, so events are handled until the header word can be read.
    if (!WaitFor([] { return QGuiApplication::clipboard()->text().contains("value"); }))
        return Fail("the samples never reached the clipboard");

    std::vector<int> pages;
    std::vector<std::string> messages;
    // Message boxes are answered with OK and their texts kept, since the last check wants exactly
    // one of them.
    SetMessageBoxHook([&](const MessageBoxRequest &r) {
        messages.push_back(r.text);
        return IDOK;
    });
    SetModalDialogHook([&](QDialog &dialog, int id) {
        pages.push_back(id);
        // A page without the wanted button is left alone; its result then stays 0 and is turned
        // into Cancel at the end of the hook.
        auto click = [&](int button) {
            if (auto *b = DialogItemAs<QPushButton>(&dialog, button))
                b->click();
        };
        if (id == kTopicsTemplate) {
            Check(clickItem(dialog, "value"), "the clipboard's value column");
            click(WIZ_NEXT);
        } else if (id == kKindTemplate) {
            // The button of a kind has the number of the kind plus a fixed offset.
            click(PRES_GRID + kKindButtonOffset);
            click(WIZ_NEXT);
        } else if (id == kGridPageTemplate) {
            // Setting a text from code neither marks the field as modified nor emits
            // editingFinished, as typing would, so both are done by hand for the page to take the
            // new cell size.
            for (int field : {kGridDx, kGridDy}) {
                auto *edit = DialogItemAs<QLineEdit>(&dialog, field);
                edit->setText("100");
                edit->setModified(true);
                Q_EMIT edit->editingFinished();
            }
            click(IDOK);
        } else {
            click(1193); // the projection wizard's Finish: no scheme
        }
        // A result of 0 means that no click closed the dialog; it is reported as Cancel.
        return dialog.result() ? dialog.result() : IDCANCEL;
    });
    // Once true it stays true, so the window need only have been visible at one of the observer's
    // calls.
    bool progressShown = false;
    SetGridProgressObserver([&](CProcessingDlg &dialog) {
        progressShown = progressShown || (dialog.Window() && dialog.Window()->isVisible());
    });
    HRESULT hr = S_OK;
    CallByName(map, "Command", DISPATCH_METHOD, std::vector<Variant>{VariantFromLong(mCmdPresentation)}, &hr);
    // The observer and both hooks refer to locals of this function, so they are removed as soon as
    // the command has returned.
    SetGridProgressObserver({});
    SetModalDialogHook({});
    SetMessageBoxHook({});
    Check(hr == S_OK, "Command(441)");
    for (int id : pages)
        std::fprintf(stderr, "control_host: grid: page %d\n", id);
    // Only the least number of pages and the last one are fixed; the ids printed above show the
    // whole way when this fails.
    Check(pages.size() >= 4 && pages.back() == kGridPageTemplate, "the wizard's pages up to the grid page");
    const OBJHANDLE d = P_GetNth(kernel, GetRootOBJect(hwnd, CLASS_PRESLIST), 0);
    GridTypeBlock b{};
    // The block is read only if the first presentation in the list is a grid; otherwise it stays
    // zeroed and the next check fails as well.
    Check(P_GetId(kernel, d) == PRES_GRID && GridBlockRead(kernel, d, &b), "a grid presentation");
    // Thirty by 24 cells of 100 units cover 3000 by 2400, the area of the sample blocks. The same
    // area in cells of 10 units gives the 300 x 240 of the warning.
    Check(b.valuesPresent == 1 && b.columns == 30 && b.rows == 24, "30 x 24 cells computed");
    Check(progressShown, "the progress window shown");
    for (const std::string &m : messages)
        std::fprintf(stderr, "control_host: grid: message \"%s\"\n", m.c_str());
    Check(messages.size() == 1 && messages[0] == kGridHighResolution,
          "the page warned of 300 x 240 cells of 10 units when it opened, nothing else");
    return failures;
}

} // namespace

// The common path creates the control, connects the sink, shows the window and opens the document,
// in that order. The legends road ends there with its own result; the other two go on to zoom and
// compare pictures.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool legends = argc == 3 && std::string(argv[1]) == "--legends";
    const bool grid = argc == 5 && std::string(argv[1]) == "--grid";
    // Drops the option, so that from here on argv[1] is the document in each mode. A grid run is
    // then left with the same four arguments as a plain one.
    if (legends || grid)
        ++argv, --argc;
    if (argc != 4 && !(legends && argc == 2))
        return Fail("usage: control_host document screen.png engine.png");

    ComPtr<IDispatch> map;
    if (CreateObject("KRTMAP.MapCtrl.1", IDispatch::kIid, map.putVoid()) != S_OK)
        return Fail("the control is not registered");
    ComPtr<IControlWidget> site;
    if (map->QueryInterface(IControlWidget::kIid, site.putVoid()) != S_OK || !site->Widget())
        return Fail("the control has no widget");
    auto sink = ComPtr<ProgressSink>::Adopt(new ProgressSink);
    ComPtr<IConnectionPointContainer> points;
    ComPtr<IConnectionPoint> events;
    DWORD cookie = 0;
    // The steps are joined so that the first failure ends them: points is used only once it has
    // been obtained, and events likewise.
    if (map->QueryInterface(IConnectionPointContainer::kIid, points.putVoid()) != S_OK ||
        points->FindConnectionPoint(kIMapEventsIid, events.put()) != S_OK ||
        events->Advise(sink->Identity(), &cookie) != S_OK)
        return Fail("no event connection");

    QWidget window;
    QWidget *control = site->Widget();
    if (!ShowControlInWindow(window, control, "Map control host"))
        return Fail("the window was never shown");

    HRESULT hr = S_OK;
    // The checks need what automation does not offer, such as the window record and the state of
    // the drawing, so the widget is taken as its own class.
    auto *ctl = dynamic_cast<CMapCtrl *>(control);
    if (!ctl)
        return Fail("the widget is not the map control");
    const Variant opened =
        CallByName(map.get(), "Open", DISPATCH_METHOD, std::vector<Variant>{VariantFromString(argv[1])}, &hr);
    // S_OK says only that the call went through; the returned 1 says that the document opened.
    if (hr != S_OK || opened.lVal != 1)
        return Fail("the document did not open");
    if (legends) {
        const int failed = Legends(map.get(), ctl, sink.get());
        events->Unadvise(cookie);
        std::printf("control_host: legends: %d failed\n", failed);
        // The number of failures is reduced to 0 or 1 for the exit code; the number itself is in
        // the line printed above.
        return failed ? 1 : 0;
    }
    // On success the run continues, so the picture compared below is that of the document with its
    // new grid.
    if (grid && Grid(map.get(), ctl) != 0)
        return Fail("grid: the road failed");
    ComPtr<IDispatch> rect;
    if (CreateObject("KrtLib.KrtRect", IDispatch::kIid, rect.putVoid()) != S_OK)
        return Fail("no rectangle class");
    PutByName(rect.get(), "left", VariantFromLong(100));
    PutByName(rect.get(), "top", VariantFromLong(100));
    PutByName(rect.get(), "right", VariantFromLong(2600));
    PutByName(rect.get(), "bottom", VariantFromLong(2700));
    // Opening the document may already have finished a pass. Without the reset, the wait below
    // could take that one for the zoom's.
    sink->finished = 0;
    CallByName(map.get(), "Zoom", DISPATCH_METHOD,
               std::vector<Variant>{VariantFromDispatch(rect.get()), VariantFromBool(true)}, &hr);
    if (hr != S_OK)
        return Fail("zoom failed");
    // A pass finished and nothing is left to draw; the widget then shows
    // the picture at once (a repaint paints and puts it on the screen before
    // it returns, ahead of the grab on the same display connection).
    if (!WaitFor([&] { return sink->finished > 0 && ctl->PictureComplete(); }))
        return Fail("the drawing thread never finished");
    ctl->repaint();

    // A client rectangle starts at 0, 0, so its right and bottom serve as width and height for
    // both pictures.
    RECT client{};
    GetClientRect(ctl->hwnd(), &client);
    const QPoint origin = ctl->mapToGlobal(QPoint(0, 0));
    // Window 0 stands for the whole screen, from which the control's area is cut. The grab
    // therefore holds what is really displayed, and it is brought to the same pixel format as the
    // engine's image.
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, origin.x(), origin.y(), client.right, client.bottom)
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    // Written before the comparison, as is the engine's picture below, so both can be looked at
    // when the run fails.
    screen.save(argv[2]);

    QImage engine(client.right, client.bottom, QImage::Format_RGB32);
    // A new QImage has undefined contents, so places the paint leaves alone need a known colour.
    // The count of inked pixels below also takes white as empty.
    engine.fill(Qt::white);
    const HDC dc = CreateImageDC(&engine);
    // Paints the same record into the image by a direct call, without the drawing thread; -1 means
    // that the paint was broken off and the picture cannot be compared.
    const long drawn = OnDstrPaint(ctl->wndRes(), dc, &client, 0);
    DeleteDC(dc);
    engine.save(argv[3]);
    if (drawn == -1)
        return Fail("the engine's paint was stopped");
    // The loops run over the engine's size and would read outside a smaller grab.
    if (screen.size() != engine.size())
        return Fail("the grab has another size");
    int differing = 0;
    int inked = 0;
    for (int y = 0; y < engine.height(); ++y)
        for (int x = 0; x < engine.width(); ++x) {
            // Each comparison adds 1 or 0. A single differing pixel is enough to fail the run.
            differing += screen.pixel(x, y) != engine.pixel(x, y);
            inked += engine.pixel(x, y) != qRgb(255, 255, 255);
        }
    std::printf("control_host: %d pixels inked, %d differ\n", inked, differing);
    events->Unadvise(cookie);
    // Two empty white pictures would agree in each pixel, so a view without ink is a failure of
    // its own.
    if (inked == 0)
        return Fail("the view shows nothing");
    return differing == 0 ? 0 : Fail("the screen differs from the engine's paint");
}
