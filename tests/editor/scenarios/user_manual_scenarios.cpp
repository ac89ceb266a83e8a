// The user manual's instructions, followed as a reader of it would, section
// by section, where no other scenario follows them already. Which scenario
// tries which instruction of the manual:
//
//   Opening a map
//     File, Open Map ...; a tab for each map     MainRoad.CopiesAndPastesIntoASecondTab
//     map documents dropped on the window        UserManual.MapsDroppedOnTheWindowOpenOnTabsOfTheirOwn
//     a map already open opens read-only;
//     Save As keeps the changes                  UserManual.AMapOpenedTwiceIsReadOnlyAndSaveAsKeepsItsChanges
//     the tab's name and tip, the window's title UserManual.RecentMapsReopenAndATabClosesByItsPicture,
//                                                MainRoad.SavesClosesAndReopens
//     the last maps at the foot of File          UserManual.RecentMapsReopenAndATabClosesByItsPicture
//     a file that cannot be opened says why      MainRoad.RefusesADamagedFileWithAReason,
//                                                ImportFaults.ARefusedFileLeavesTheViewAndThePage
//     a damaged map's backup offered             UserManual.ADamagedMapOffersItsBackup
//   Starting a new map                           MainRoad.StartsANewMapWithTheFoldersMoved,
//                                                CommandFaults.AnUntitledMapIsAskedAboutByNameAnd...
//   Drawing
//     polyline and polygon: clicks, a double
//     click at the last corner                   MainRoad.DrawsEachFigureOfTheToolBar
//     the right button abandons the figure       UserManual.ARightClickAbandonsTheFigureAndTheActiveLayerTakesTheNext
//     rectangle: three clicks                    MainRoad.DrawsEachFigureOfTheToolBar
//     arrow: two clicks                          UserManual.ARightClickAbandonsTheFigureAndTheActiveLayerTakesTheNext
//     the active layer, chosen on the Layers tab UserManual.ARightClickAbandonsTheFigureAndTheActiveLayerTakesTheNext
//   Selecting
//     a click, a box                             MainRoad.SelectsByClickAndByBoxMovesAndDeletes
//     a click on empty map keeps the selection;
//     Deselect clears it                         UserManual.AClickOnEmptyMapKeepsTheSelectionAndDeselectClearsIt
//     the status bar's layer and count           MainRoad.SelectsByClickAndByBoxMovesAndDeletes
//   Changing objects
//     Move Object                                MainRoad.SelectsByClickAndByBoxMovesAndDeletes
//     Move node                                  UserManual.ACornerMovesAndTheViewZoomsOutPansAndShowsSelectionAndPage
//     Delete key, Delete Object                  MainRoad.SelectsByClickAndByBoxMovesAndDeletes,
//                                                ViewFaults.ASquareDrawnWithTheMouseMeasuresInMetresAndHectares
//     Copy and Paste between tabs                MainRoad.CopiesAndPastesIntoASecondTab,
//                                                InputFaults.CopyWithCtrlCAndPasteWithCtrlVIntoASecondTab
//   Undo and redo                                MainRoad.UndoesAndRedoesToTheStartAndBack,
//                                                UndoAndDialogs.EveryOperationIsNamedAlikeByUndoAndByRedo,
//                                                InputFaults.UndoBelongsToTheTabItIsChosenIn
//   Saving                                       MainRoad.SavesClosesAndReopens,
//                                                CommandFaults.AnUntitledMapIsAskedAboutByNameAnd...
//     closing a tab by its picture               UserManual.RecentMapsReopenAndATabClosesByItsPicture
//   Moving around the map
//     zoom in by a click and a box, the wheel    MainRoad.ZoomsByClickWheelAndBox
//     zoom out, pan, View Selection, View Page   UserManual.ACornerMovesAndTheViewZoomsOutPansAndShowsSelectionAndPage
//     the arrow keys                             UserManual.AnArrowKeyMovesTheViewSideways
//     the scroll bars                            UserManual.TheScrollBarsMoveTheView
//     View All                                   ViewFaults.ViewAllShowsEveryObjectInsideTheWindow
//   Measuring
//     the pointer's position, length and area    ViewFaults.ASquareDrawnWithTheMouseMeasuresInMetresAndHectares
//     distance and bearing; the Units menu       UserManual.TheStatusBarMeasuresDistanceBearingAndInTheUnitsChosen
//   Customising the tool bar                     ShellWindow.ARightClickOnTheToolBarCustomisesItsPanels
//     moving, removing and adding buttons        UserManual.ToolBarButtonsAreMovedRemovedAndAddedByDragging
//   When something goes wrong
//     Find Log files; Orvane.log and the runs
//     before                                     UserManual.FindLogFilesOpensTheFolderOfTheLogThatNamesTheSteps
//     User Manual                                CommandFaults.TheUserManualOpensTheManualThatShipsWithTheProgram
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <xcb/xcb.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The glyph of the active layer's row on the Layers tab.
constexpr int kManualActiveGlyph = 1006;
// The height of a row of the Layers list, pixels.
constexpr int kManualRowHeight = 15;

// The leading number of a status panel's text.
double ManualNumber(const QString &panel) { return panel.trimmed().section(' ', 0, 0).toDouble(); }

// Files dropped on a window as a file manager drops them: the X
// drag-and-drop protocol (XDND, version 5) spoken by a window of the test's
// own through libxcb, loaded when the drop is made so that the test program
// links nothing more. The target is the window under the point that
// announces XdndAware; the files go as a text/uri-list when it asks for
// the XdndSelection, after the drop.
class ManualXdndDrop {
public:
    ManualXdndDrop(const QProcessEnvironment &display, const QStringList &files)
    {
        for (const QString &file : files)
            uris_ += QUrl::fromLocalFile(file).toEncoded() + "\r\n";
        lib_ = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib_ || !Load()) {
            error_ = "libxcb could not be loaded";
            return;
        }
        // The connection takes its authority from the environment.
        const bool hadAuthority = qEnvironmentVariableIsSet("XAUTHORITY");
        const QByteArray authority = qgetenv("XAUTHORITY");
        qputenv("XAUTHORITY", display.value("XAUTHORITY").toLocal8Bit());
        int screen = 0;
        conn_ = x_.connect(display.value("DISPLAY").toLocal8Bit().constData(), &screen);
        if (hadAuthority)
            qputenv("XAUTHORITY", authority);
        else
            qunsetenv("XAUTHORITY");
        if (!conn_ || x_.connection_has_error(conn_)) {
            error_ = "no connection to " + display.value("DISPLAY").toStdString();
            return;
        }
        xcb_screen_iterator_t roots = x_.setup_roots_iterator(x_.get_setup(conn_));
        for (int i = 0; i < screen && roots.rem > 1; ++i)
            x_.screen_next(&roots);
        root_ = roots.data->root;
        source_ = x_.generate_id(conn_);
        x_.create_window(conn_, 0, source_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                         XCB_COPY_FROM_PARENT, 0, nullptr);
        for (const char *name :
             {"XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished",
              "XdndSelection", "XdndActionCopy", "text/uri-list", "TARGETS"})
            atoms_[name] = Atom(name);
        x_.set_selection_owner(conn_, source_, atoms_["XdndSelection"], XCB_CURRENT_TIME);
        x_.flush(conn_);
    }
    ~ManualXdndDrop()
    {
        if (conn_)
            x_.disconnect(conn_);
        if (lib_)
            dlclose(lib_);
    }
    ManualXdndDrop(const ManualXdndDrop &) = delete;
    ManualXdndDrop &operator=(const ManualXdndDrop &) = delete;

    // Empty when the connection and the source window are ready.
    const std::string &Error() const { return error_; }

    // Enters the window under the screen point that takes drops and moves to
    // the point: XdndEnter and XdndPosition. False when no such window is
    // there.
    bool Enter(QPoint at)
    {
        target_ = 0;
        xcb_window_t w = root_;
        for (int depth = 0; depth < 32 && w && !target_; ++depth) {
            if (w != root_ && Aware(w)) {
                target_ = w;
                break;
            }
            xcb_translate_coordinates_reply_t *reply = x_.translate_coordinates_reply(
                conn_, x_.translate_coordinates(conn_, root_, w, int16_t(at.x()), int16_t(at.y())), nullptr);
            w = reply ? reply->child : 0;
            std::free(reply);
        }
        if (!target_)
            return false;
        Send("XdndEnter", {source_, 5u << 24, atoms_["text/uri-list"], 0, 0});
        Send("XdndPosition", {source_, 0, (uint32_t(at.x()) << 16) | uint32_t(at.y()), XCB_CURRENT_TIME,
                              atoms_["XdndActionCopy"]});
        return true;
    }

    // Releases the files over the target: XdndDrop.
    void Drop() { Send("XdndDrop", {source_, 0, XCB_CURRENT_TIME, 0, 0}); }

    // Handles what the server sent: the target's status and its finish,
    // and its requests for the files, answered at once.
    void Pump()
    {
        while (xcb_generic_event_t *event = x_.poll_for_event(conn_)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(event);
                if (m->type == atoms_["XdndStatus"])
                    accepted_ = (m->data.data32[1] & 1) != 0;
                else if (m->type == atoms_["XdndFinished"])
                    finished_ = true;
            } else if (type == XCB_SELECTION_REQUEST) {
                Answer(*reinterpret_cast<const xcb_selection_request_event_t *>(event));
            }
            std::free(event);
        }
    }

    // The target's answer to the position: whether it takes the files.
    std::optional<bool> Accepted() const { return accepted_; }
    bool Finished() const { return finished_; }
    // The target has asked for the files and been given them.
    bool FilesGiven() const { return given_; }

private:
    // The libxcb calls the drop makes.
    struct Calls {
        decltype(&xcb_connect) connect = nullptr;
        decltype(&xcb_connection_has_error) connection_has_error = nullptr;
        decltype(&xcb_disconnect) disconnect = nullptr;
        decltype(&xcb_get_setup) get_setup = nullptr;
        decltype(&xcb_setup_roots_iterator) setup_roots_iterator = nullptr;
        decltype(&xcb_screen_next) screen_next = nullptr;
        decltype(&xcb_generate_id) generate_id = nullptr;
        decltype(&xcb_create_window) create_window = nullptr;
        decltype(&xcb_intern_atom) intern_atom = nullptr;
        decltype(&xcb_intern_atom_reply) intern_atom_reply = nullptr;
        decltype(&xcb_translate_coordinates) translate_coordinates = nullptr;
        decltype(&xcb_translate_coordinates_reply) translate_coordinates_reply = nullptr;
        decltype(&xcb_get_property) get_property = nullptr;
        decltype(&xcb_get_property_reply) get_property_reply = nullptr;
        decltype(&xcb_get_property_value_length) get_property_value_length = nullptr;
        decltype(&xcb_set_selection_owner) set_selection_owner = nullptr;
        decltype(&xcb_change_property) change_property = nullptr;
        decltype(&xcb_send_event) send_event = nullptr;
        decltype(&xcb_flush) flush = nullptr;
        decltype(&xcb_poll_for_event) poll_for_event = nullptr;
    };

    bool Load()
    {
        bool all = true;
        const auto bind = [&](auto &call, const char *name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(lib_, name));
            all = all && call != nullptr;
        };
        bind(x_.connect, "xcb_connect");
        bind(x_.connection_has_error, "xcb_connection_has_error");
        bind(x_.disconnect, "xcb_disconnect");
        bind(x_.get_setup, "xcb_get_setup");
        bind(x_.setup_roots_iterator, "xcb_setup_roots_iterator");
        bind(x_.screen_next, "xcb_screen_next");
        bind(x_.generate_id, "xcb_generate_id");
        bind(x_.create_window, "xcb_create_window");
        bind(x_.intern_atom, "xcb_intern_atom");
        bind(x_.intern_atom_reply, "xcb_intern_atom_reply");
        bind(x_.translate_coordinates, "xcb_translate_coordinates");
        bind(x_.translate_coordinates_reply, "xcb_translate_coordinates_reply");
        bind(x_.get_property, "xcb_get_property");
        bind(x_.get_property_reply, "xcb_get_property_reply");
        bind(x_.get_property_value_length, "xcb_get_property_value_length");
        bind(x_.set_selection_owner, "xcb_set_selection_owner");
        bind(x_.change_property, "xcb_change_property");
        bind(x_.send_event, "xcb_send_event");
        bind(x_.flush, "xcb_flush");
        bind(x_.poll_for_event, "xcb_poll_for_event");
        return all;
    }

    xcb_atom_t Atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            x_.intern_atom_reply(conn_, x_.intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }

    bool Aware(xcb_window_t w)
    {
        xcb_get_property_reply_t *reply = x_.get_property_reply(
            conn_, x_.get_property(conn_, 0, w, atoms_["XdndAware"], XCB_ATOM_ATOM, 0, 1), nullptr);
        const bool aware = reply && reply->type == XCB_ATOM_ATOM && x_.get_property_value_length(reply) > 0;
        std::free(reply);
        return aware;
    }

    void Send(const char *message, const std::vector<uint32_t> &data)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = target_;
        event.type = atoms_[message];
        for (size_t i = 0; i < data.size() && i < 5; ++i)
            event.data.data32[i] = data[i];
        x_.send_event(conn_, 0, target_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        x_.flush(conn_);
    }

    void Answer(const xcb_selection_request_event_t &request)
    {
        const xcb_atom_t property = request.property ? request.property : request.target;
        bool answered = true;
        if (request.target == atoms_["TARGETS"]) {
            const xcb_atom_t targets[] = {atoms_["TARGETS"], atoms_["text/uri-list"]};
            x_.change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                               2, targets);
        } else if (request.target == atoms_["text/uri-list"]) {
            x_.change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                               uint32_t(uris_.size()), uris_.constData());
            given_ = true;
        } else {
            answered = false;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = answered ? property : xcb_atom_t(XCB_NONE);
        x_.send_event(conn_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                      reinterpret_cast<const char *>(&notify));
        x_.flush(conn_);
    }

    void *lib_ = nullptr;
    Calls x_;
    xcb_connection_t *conn_ = nullptr;
    xcb_window_t root_ = 0, source_ = 0, target_ = 0;
    std::map<std::string, xcb_atom_t> atoms_;
    QByteArray uris_;
    std::string error_;
    std::optional<bool> accepted_;
    bool finished_ = false, given_ = false;
};

// The top-left corner of the first block of pure red on the screen at least
// 30 by 10 pixels (the customising window's disposal panel: the page
// outline's red lines are thinner); none when there is no such block.
std::optional<QPoint> ManualRedBlock(const QImage &shot)
{
    const QRgb red = qRgb(255, 0, 0);
    for (int y = 0; y + 10 < shot.height(); y += 2)
        for (int x = 0; x + 30 < shot.width(); x += 2) {
            if (shot.pixel(x, y) != red)
                continue;
            bool solid = true;
            for (int dy = 0; dy < 10 && solid; ++dy)
                for (int dx = 0; dx < 30 && solid; ++dx)
                    solid = shot.pixel(x + dx, y + dy) == red;
            if (solid)
                return QPoint(x, y);
        }
    return std::nullopt;
}

class UserManual : public VelkastScenario {
protected:
    // Opens a menu and closes it again: what the program did with the input
    // before has been done once the menu showed.
    void Settle(const QString &menu)
    {
        OpenMenu(menu);
        Key("Escape");
        WaitFor("the menu closed", [](const ReadOut &r) { return r.Lines("item").empty(); });
    }

    // The bounds of what the layer shows (lines and fill) on the screen,
    // once they are as the condition wants them.
    QRect FillWhere(const QString &name, const std::function<bool(const QRect &)> &condition)
    {
        const QRect map = Current().Map();
        const QImage shot = WaitForScreen(name, "the figure as expected", [&](const QImage &s) {
            const QRect drawn = DrawnBounds(s, map);
            return !drawn.isEmpty() && condition(drawn);
        });
        return DrawnBounds(shot, map);
    }

    static int LayerRow(const ReadOut &r, const QString &name)
    {
        for (const QStringList &row : r.Lines("layerrow"))
            if (row.value(1) == "layer" && row.value(2) == name)
                return row.value(0).toInt();
        return -1;
    }

    static int LayerGlyph(const ReadOut &r, const QString &name)
    {
        for (const QStringList &row : r.Lines("layerrow"))
            if (row.value(1) == "layer" && row.value(2) == name)
                return row.value(3).toInt();
        return 0;
    }

    // Starts on a blank map, draws a square 100 pixels wide and leaves
    // nothing selected; where the square shows.
    QRect StartWithASquare()
    {
        Start({BlankDocument()});
        DrawFigure("Draw a polygon",
                   {MapPoint(300, 300), MapPoint(400, 300), MapPoint(400, 400), MapPoint(300, 400)});
        Deselect();
        return FillWhere("before", [](const QRect &b) { return b.width() > 90; });
    }

    static std::vector<int> BarIds(const ReadOut &r)
    {
        std::vector<int> ids;
        for (const ReadOut::Control &c : MainToolBar(r))
            ids.push_back(c.id);
        return ids;
    }
    // The customising window, once the window manager has shown it.
    static std::optional<ReadOut::Dialog> Customising(const ReadOut &r)
    {
        for (const ReadOut::Dialog &d : r.Dialogs())
            if (d.title.contains("Customise Toolbars") && d.exposed)
                return d;
        return std::nullopt;
    }

    static QString FileText(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// Drawing: a polygon whose corners were clicked is abandoned by a right
// click, which also puts the tool away; a double click at the last corner
// makes one; an arrow takes two clicks; and what is drawn goes on the layer
// made active on the Layers tab.
TEST_F(UserManual, ARightClickAbandonsTheFigureAndTheActiveLayerTakesTheNext)
{
    const QString file = MakeDocument("layers.mpd", [](TPMap &map) {
        map.NewLayer("Rivers", 101);
        AddRoadsLayer(map); // active
    });
    Start({file});

    ChooseTool("Draw a polygon");
    for (QPoint p : {MapPoint(150, 150), MapPoint(300, 150), MapPoint(300, 300)})
        Click(p);
    Click(MapPoint(150, 300), 3);
    WaitFor("the polygon tool put away", [](const ReadOut &r) {
        const auto polygon = r.Button("Draw a polygon");
        return polygon && !polygon->checked;
    });
    Settle("Edit");
    EXPECT_FALSE(Current().Status(1).contains('(')) << "nothing made: " << Current().Status(1).toStdString();

    DrawFigure("Draw a polygon", {MapPoint(150, 150), MapPoint(300, 150), MapPoint(300, 300)});
    WaitFor("the triangle on Roads", [](const ReadOut &r) { return r.Status(1) == "Roads (1)"; });
    Deselect();

    // The arrow: from the first click to the second, its head at the first.
    ChooseMenu("Draw", "Arrow");
    Click(MapPoint(400, 400));
    Click(MapPoint(600, 400));
    Settle("Edit");

    // Rivers made the active layer: a double click on its row's pictures.
    ReadOut r = WaitFor("the Rivers row", [](const ReadOut &out) { return LayerRow(out, "Rivers") >= 0; });
    const QStringList area = r.Line("layers");
    const QPoint rivers(area.value(1).toInt() + 8,
                        area.value(2).toInt() + LayerRow(r, "Rivers") * kManualRowHeight + 7);
    DoubleClick(rivers);
    WaitFor("Rivers active",
            [](const ReadOut &out) { return LayerGlyph(out, "Rivers") == kManualActiveGlyph; });
    DrawFigure("Draw a polyline", {MapPoint(150, 500), MapPoint(300, 600)});
    WaitFor("the line on Rivers", [](const ReadOut &out) { return out.Status(1) == "Rivers (1)"; });
    Deselect();

    SaveDocument(file);
    const Document saved = ReadDocument(file);
    ASSERT_TRUE(saved.opened);
    EXPECT_EQ(saved.Count(otPolygon), 1) << "the abandoned figure is not made";
    int arrows = 0, lines = 0;
    for (const DocumentObject &o : saved.objects) {
        if (o.type == otPolygon) {
            EXPECT_EQ(o.points.size(), 3u) << "the triangle of the double click";
            EXPECT_EQ(o.layer, "Roads");
        } else if (o.type == otPolyline && o.points.size() == 5) {
            ++arrows;
            EXPECT_EQ(o.layer, "Roads");
            // The head at the first click: the line's second point.
            EXPECT_LT(o.points[1].x(), o.points[0].x()) << "drawn from the first click to the second";
        } else if (o.type == otPolyline) {
            ++lines;
            EXPECT_EQ(o.points.size(), 2u);
            EXPECT_EQ(o.layer, "Rivers") << "on the layer made active";
        }
    }
    EXPECT_EQ(arrows, 1);
    EXPECT_EQ(lines, 1);
}

// Selecting: a click on an empty part of the map leaves the selection as it
// is; choosing Deselect clears it.
TEST_F(UserManual, AClickOnEmptyMapKeepsTheSelectionAndDeselectClearsIt)
{
    Start({BlankDocument()});
    DrawFigure("Draw a polygon",
               {MapPoint(150, 150), MapPoint(300, 150), MapPoint(300, 300), MapPoint(150, 300)});
    Deselect();
    Click(MapPoint(225, 150));
    WaitFor("selected by a click", [](const ReadOut &r) { return r.Status(1) == "Roads (1)"; });
    Click(MapPoint(600, 500));
    Settle("Objects");
    EXPECT_EQ(Current().Status(1), "Roads (1)") << "a click on empty map selects nothing else";
    ChooseMenu("Objects", "Deselect");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
}

// Changing objects, Move node: a corner of the selected area dragged to a
// new place. Moving around the map: Zoom out by a click, Pan Map by a
// drag, View Selection and View Page.
TEST_F(UserManual, ACornerMovesAndTheViewZoomsOutPansAndShowsSelectionAndPage)
{
    const QString file = BlankDocument();
    Start({file});
    const int side = 100;
    DrawFigure("Draw a polygon", {MapPoint(300, 300), MapPoint(300 + side, 300),
                                  MapPoint(300 + side, 300 + side), MapPoint(300, 300 + side)});
    SaveDocument(file);
    const Document drawn = ReadDocument(file);
    ASSERT_EQ(drawn.Count(otPolygon), 1);

    // The south-east corner (lowest on the screen, rightmost) dragged 60
    // pixels right and 40 down.
    ChooseMenu("Draw", "Move node");
    Drag(MapPoint(300 + side, 300 + side), MapPoint(360 + side, 340 + side));
    SaveDocument(file);
    const Document moved = ReadDocument(file);
    ASSERT_EQ(moved.Count(otPolygon), 1);
    const DocumentObject &before = drawn.objects.front(), &after = moved.objects.front();
    ASSERT_EQ(after.points.size(), before.points.size());
    int changed = 0;
    for (size_t i = 0; i < before.points.size(); ++i)
        changed += before.points[i] != after.points[i];
    EXPECT_EQ(changed, 1) << "one corner moved";
    EXPECT_GT(after.bounds.right(), before.bounds.right()) << "to the east";
    EXPECT_EQ(after.bounds.left(), before.bounds.left());

    Deselect();
    // 160 pixels wide at its foot since the corner moved.
    const QRect start = FillWhere("start", [](const QRect &b) { return b.width() > 140; });

    ChooseMenu("View", "Zoom out");
    Click(start.center());
    const QRect out =
        FillWhere("zoomed-out", [&](const QRect &b) { return b.width() < start.width() * 3 / 4; });

    ChooseMenu("View", "Pan Map");
    const QPoint shift(120, 80);
    Drag(out.center(), out.center() + shift);
    const QRect panned = FillWhere("panned", [&](const QRect &b) {
        const QPoint d = b.center() - out.center() - shift;
        return std::abs(d.x()) <= 4 && std::abs(d.y()) <= 4 && std::abs(b.width() - out.width()) <= 2;
    });

    // Selected by a click on its west side, then shown filling the window.
    ClickButton("Deselect tool and objects");
    Click(QPoint(panned.left() + 6, panned.top() + panned.height() / 4));
    WaitFor("selected", [](const ReadOut &r) { return r.Status(1) == "Roads (1)"; });
    ChooseMenu("View", "View Selection");
    Deselect();
    const QRect map = Current().Map();
    const QRect selection = FillWhere("view-selection", [&](const QRect &b) {
        return b.height() > map.height() * 3 / 5 || b.width() > map.width() * 3 / 5;
    });

    ChooseMenu("View", "View Page");
    FillWhere("view-page", [&](const QRect &b) { return b.width() < selection.width() / 2; });
}

// Moving around the map: an arrow key moves the view sideways once the map
// has the keyboard (a click on an empty part of it); Left shows what lies
// west, so the figure moves right on the screen, by the line step (a
// sixteenth of the scroll range) in whole bytes of the vertex bitmap.
TEST_F(UserManual, AnArrowKeyMovesTheViewSideways)
{
    const QRect before = StartWithASquare();
    Click(MapPoint(600, 600));
    Key("Left");
    FillWhere("after", [&](const QRect &b) {
        const QPoint moved = b.center() - before.center();
        return moved.x() >= 8 && moved.x() % 8 == 0 && moved.y() == 0 && b.size() == before.size();
    });
}

// Measuring: the distance and bearing from the place last clicked to the
// pointer, and the Units menu's units in the length and area panels.
TEST_F(UserManual, TheStatusBarMeasuresDistanceBearingAndInTheUnitsChosen)
{
    Start({BlankDocument()});
    DrawFigure("Draw a polygon",
               {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 400), MapPoint(200, 400)});
    const ReadOut metric = WaitFor("length and area", [](const ReadOut &r) {
        return r.Status(4).endsWith(" m") && !r.Status(5).isEmpty();
    });

    // Units: feet and acres.
    ChooseMenu("Units", "Feet");
    ChooseMenu("Units", "Acres");
    const ReadOut imperial = WaitFor("feet and acres", [&metric](const ReadOut &r) {
        return r.Status(4) != metric.Status(4) && r.Status(5) != metric.Status(5);
    });
    EXPECT_NEAR(ManualNumber(imperial.Status(4)), ManualNumber(metric.Status(4)) / 0.3048,
                ManualNumber(metric.Status(4)) / 0.3048 * 0.01)
        << metric.Status(4).toStdString() << " against " << imperial.Status(4).toStdString();
    EXPECT_NEAR(ManualNumber(imperial.Status(5)), ManualNumber(metric.Status(5)) * 2.4710538,
                ManualNumber(metric.Status(5)) * 2.4710538 * 0.02)
        << metric.Status(5).toStdString() << " against " << imperial.Status(5).toStdString();
    const ReadOut units = OpenMenu("Units");
    Key("Escape");
    for (const char *item : {"Feet", "Acres"}) {
        ASSERT_TRUE(units.Item(item)) << item;
        EXPECT_TRUE(units.Item(item)->checked) << item << " is ticked";
    }
    ASSERT_TRUE(units.Item("Metres"));
    EXPECT_FALSE(units.Item("Metres")->checked);

    // Distance and bearing: clicked at one place, the pointer moved east,
    // then north of it.
    Deselect();
    const QPoint at = MapPoint(600, 500);
    Click(at);
    static const QRegularExpression bearing(R"(^\s*(\d+\.\d) m : (\d+)°$)");
    MoveTo(at + QPoint(150, 0));
    const QString east = WaitForStatus(6, [](const QString &t) {
                             const QRegularExpressionMatch m = bearing.match(t);
                             return m.hasMatch() && m.captured(2) == "90";
                         }).Status(6);
    MoveTo(at + QPoint(0, -150));
    const QString north = WaitForStatus(6, [](const QString &t) {
                              const QRegularExpressionMatch m = bearing.match(t);
                              return m.hasMatch() && m.captured(2) == "0";
                          }).Status(6);
    EXPECT_GT(bearing.match(east).captured(1).toDouble(), 0.0) << east.toStdString();
    EXPECT_NEAR(bearing.match(east).captured(1).toDouble(), bearing.match(north).captured(1).toDouble(), 0.11)
        << "the same distance east and north: " << east.toStdString() << ", " << north.toStdString();
}

// Opening and saving: a second map on a tab of its own, named by its file
// with the whole path as its tip; the tab closed by its picture; after a
// restart the last maps are at the foot of the File menu and open again.
TEST_F(UserManual, RecentMapsReopenAndATabClosesByItsPicture)
{
    const QString first = BlankDocument();
    const QString second = BlankDocument("second.mpd");
    Start({first});
    DialogsExpected = true;
    ChooseMenu("File", "Open Map");
    TypeIntoFileDialog("Open", second);
    ReadOut r = WaitFor("the second tab", [](const ReadOut &r) {
        return r.TabCount() == 2 && r.Dialogs().empty() && !r.Busy();
    });
    DialogsExpected = false;
    EXPECT_TRUE(r.TabCaption(r.CurrentTab()).contains("second.mpd"))
        << r.TabCaption(r.CurrentTab()).toStdString();
    EXPECT_EQ(r.TabTip(r.CurrentTab()), second);
    EXPECT_TRUE(r.Title().contains(second)) << r.Title().toStdString();

    // The active tab's picture, at its left.
    const QRect tab = r.TabRect(r.CurrentTab());
    Click(tab.topLeft() + QPoint(12, 12));
    r = WaitFor("one tab left", [](const ReadOut &out) { return out.TabCount() == 1; });
    EXPECT_TRUE(r.TabCaption(0).contains("blank.mpd")) << r.TabCaption(0).toStdString();
    Quit();

    Start({first});
    const ReadOut file = OpenMenu("File");
    std::optional<ReadOut::Control> recent;
    for (const QStringList &item : file.Lines("item"))
        if (item.value(1).contains("second.mpd"))
            recent = file.Item(item.value(1));
    Key("Escape");
    WaitFor("the menu closed", [](const ReadOut &out) { return out.Lines("item").empty(); });
    ASSERT_TRUE(recent) << "second.mpd among the last maps:\n" << file.Text().toStdString();
    ChooseMenu("File", recent->text);
    r = WaitFor("second.mpd open again", [](const ReadOut &out) {
        return out.TabCount() == 2 && out.TabCaption(out.CurrentTab()).contains("second.mpd") && !out.Busy();
    });
    EXPECT_TRUE(r.Title().contains(second)) << r.Title().toStdString();
}

// Opening a map: a damaged document with a backup beside it offers the
// backup, which opens under the document's name; the damaged file is kept
// beside it as ".err".
TEST_F(UserManual, ADamagedMapOffersItsBackup)
{
    const QString file = BlankDocument("damaged.mpd");
    const QString backup = Dir() + "/documents/damaged.bak";
    ASSERT_TRUE(QFile::copy(file, backup));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("this is not a map document\n");
    }
    DialogsExpected = true;
    Start({file}, false);
    // A message may say why the file cannot be read before the question.
    for (int answered = 0;; ++answered) {
        const ReadOut r = WaitFor("a message", [](const ReadOut &out) {
            return !out.Dialogs().empty() && (out.DialogButton("Yes") || out.DialogButton("OK"));
        });
        if (r.Dialogs().front().text.contains("backup")) {
            AnswerDialog("Yes");
            break;
        }
        ASSERT_LT(answered, 2) << "no offer of the backup: " << r.Dialogs().front().text.toStdString();
        const QString text = r.Dialogs().front().text;
        AnswerDialog("OK");
        WaitFor("the message answered", [&text](const ReadOut &out) {
            return out.Dialogs().empty() || out.Dialogs().front().text != text;
        });
    }
    const ReadOut opened = WaitFor("the backup open", [](const ReadOut &out) {
        return out.Dialogs().empty() && out.Painted() && out.Title().contains("damaged.mpd") && !out.Busy();
    });
    DialogsExpected = false;
    EXPECT_TRUE(QFile::exists(Dir() + "/documents/damaged.err")) << "the damaged file kept";
    EXPECT_FALSE(QFile::exists(backup)) << "the backup took the document's name";
    EXPECT_TRUE(ReadDocument(file).opened) << "the document is the backup's map";
}

// Opening a map: map documents dropped from a file manager onto the window
// open, each on a tab of its own, the last dropped the active one.
TEST_F(UserManual, MapsDroppedOnTheWindowOpenOnTabsOfTheirOwn)
{
    const QString first = BlankDocument();
    const QString second = BlankDocument("second.mpd");
    const QString third = BlankDocument("third.mpd");
    Start({first});
    ManualXdndDrop drop(DisplayEnvironment(), {second, third});
    ASSERT_EQ(drop.Error(), "");
    ASSERT_TRUE(drop.Enter(MapPoint(300, 300))) << "no window that takes drops under the map";
    WaitUntil("the window's answer to the files over it", [&drop] {
        drop.Pump();
        return drop.Accepted().has_value();
    });
    ASSERT_TRUE(*drop.Accepted()) << "the window refuses map documents";
    drop.Drop();
    WaitUntil("the drop finished", [&drop] {
        drop.Pump();
        return drop.Finished();
    });
    EXPECT_TRUE(drop.FilesGiven()) << "the window never asked for the files";
    const ReadOut r = WaitFor("a tab for each dropped map", [](const ReadOut &out) {
        return out.TabCount() == 3 && !out.Busy() && out.Dialogs().empty();
    });
    EXPECT_EQ(r.TabTip(0), first);
    EXPECT_EQ(r.TabTip(1), second);
    EXPECT_EQ(r.TabTip(2), third);
    EXPECT_EQ(r.CurrentTab(), 2);
    EXPECT_TRUE(r.Title().contains(third)) << r.Title().toStdString();
}

// Opening a map: a map that is already open opens read-only: a message
// says so and how to keep changes; Save Map is grey while Save As is not,
// and Save As writes the changes under the new name, leaves the first file
// as it was and makes the map writable again.
TEST_F(UserManual, AMapOpenedTwiceIsReadOnlyAndSaveAsKeepsItsChanges)
{
    const QString file = BlankDocument();
    Start({file});
    EXPECT_TRUE(QFileInfo::exists(Dir() + "/documents/blank.lck")) << "the open map's lock";
    DialogsExpected = true;
    ChooseMenu("File", "Open Map");
    TypeIntoFileDialog("Open", file);
    const ReadOut told = WaitForDialog("This file is already open or is in a read-only folder.");
    EXPECT_TRUE(told.Dialogs().front().text.contains("\"Save As ...\""))
        << told.Dialogs().front().text.toStdString();
    AnswerDialog("OK");
    WaitFor("the second tab",
            [](const ReadOut &r) { return r.TabCount() == 2 && r.Dialogs().empty() && !r.Busy(); });
    DialogsExpected = false;
    const auto saveStates = [this] {
        const ReadOut menu = OpenMenu("File");
        Key("Escape");
        WaitFor("the menu closed", [](const ReadOut &r) { return r.Lines("item").empty(); });
        EXPECT_TRUE(menu.Item("Save Map") && menu.Item("Save As")) << menu.Text().toStdString();
        return std::pair(menu.Item("Save Map") && menu.Item("Save Map")->enabled,
                         menu.Item("Save As") && menu.Item("Save As")->enabled);
    };
    EXPECT_EQ(saveStates(), std::pair(false, true)) << "read-only: Save Map grey, Save As not";

    DrawFigure("Draw a polygon", {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 400)});
    const QString copy = Dir() + "/documents/copy.mpd";
    DialogsExpected = true;
    ChooseMenu("File", "Save As");
    TypeIntoFileDialog("File &name", copy);
    WaitUntil("the copy saved", [&copy] { return QFileInfo(copy).size() > 0; });
    WaitFor("the tab named by the copy",
            [&copy](const ReadOut &r) { return r.Dialogs().empty() && r.TabTip(r.CurrentTab()) == copy; });
    DialogsExpected = false;
    EXPECT_EQ(saveStates(), std::pair(true, true)) << "writable under its new name";
    EXPECT_EQ(ReadDocument(copy).Count(otPolygon), 1) << "the change kept in the copy";
    const Document original = ReadDocument(file);
    ASSERT_TRUE(original.opened);
    EXPECT_EQ(original.Count(otPolygon), 0) << "the map opened first is as it was";
}

// Moving around the map: the scroll bars move the view. The horizontal
// bar's left arrow shows what lies west, so the figure moves right; the
// vertical bar's lower arrow shows what lies south, so it moves up.
TEST_F(UserManual, TheScrollBarsMoveTheView)
{
    const QRect before = StartWithASquare();
    const QRect map = Current().Map();
    // The bars lie along the map window's foot and right side; an arrow is
    // as long as a bar is thick (under 20 pixels), at each end.
    Click(QPoint(map.left() + 5, map.bottom() - 3));
    const QRect west = FillWhere("scrolled-west", [&before](const QRect &b) {
        const QPoint moved = b.center() - before.center();
        return moved.x() > 0 && moved.y() == 0 && b.size() == before.size();
    });
    Click(QPoint(map.right() - 3, map.bottom() - 20));
    FillWhere("scrolled-south", [&west](const QRect &b) {
        const QPoint moved = b.center() - west.center();
        return moved.y() < 0 && moved.x() == 0 && b.size() == west.size();
    });
}

// Customising the tool bar: while customising, a button dragged along the
// bar onto another goes before it, a button dropped on the red Button
// Disposal panel leaves the bar, and a button dragged from the customising
// window past the bar's end is added there.
TEST_F(UserManual, ToolBarButtonsAreMovedRemovedAndAddedByDragging)
{
    const QString file = BlankDocument();
    Start({file});
    const std::vector<ReadOut::Control> fixed = MainToolBar(Current());
    ASSERT_GE(fixed.size(), 4u);
    DialogsExpected = true;
    Click(QPoint(fixed.back().rect.right() + 20, fixed.back().rect.center().y()), 3);
    ReadOut r = WaitFor("customising", [&fixed](const ReadOut &out) {
        return Customising(out) && MainToolBar(out).size() == fixed.size();
    });

    // Moved: the third button dragged onto the first.
    std::vector<ReadOut::Control> bar = MainToolBar(r);
    std::vector<int> expected = BarIds(r);
    std::rotate(expected.begin(), expected.begin() + 2, expected.begin() + 3);
    Drag(bar[2].rect.center(), bar[0].rect.center());
    r = WaitFor("the third button first",
                [&expected](const ReadOut &out) { return BarIds(out) == expected; });

    // Removed: the fourth button dropped on the disposal panel.
    const QImage shot = WaitForScreen("customising", "the disposal panel",
                                      [](const QImage &s) { return ManualRedBlock(s).has_value(); });
    const QPoint disposal = *ManualRedBlock(shot) + QPoint(15, 5);
    bar = MainToolBar(r);
    expected.erase(expected.begin() + 3);
    Drag(bar[3].rect.center(), disposal);
    r = WaitFor("the fourth button gone",
                [&expected](const ReadOut &out) { return BarIds(out) == expected; });

    // Added: the first glyph of the customising window's page (the column
    // most of its buttons share) dropped past the bar's end.
    std::map<int, int> columns;
    std::vector<QRect> glyphs;
    for (const QStringList &b : r.Lines("dbutton"))
        if (b.value(0).isEmpty()) {
            glyphs.emplace_back(b.value(1).toInt(), b.value(2).toInt(), b.value(3).toInt(),
                                b.value(4).toInt());
            ++columns[glyphs.back().left()];
        }
    ASSERT_FALSE(columns.empty()) << r.Text().toStdString();
    const int column = std::max_element(columns.begin(), columns.end(), [](const auto &a, const auto &b) {
                           return a.second < b.second;
                       })->first;
    std::optional<QRect> glyph;
    for (const QRect &g : glyphs)
        if (g.left() == column && (!glyph || g.top() < glyph->top()))
            glyph = g;
    bar = MainToolBar(r);
    Drag(glyph->center(), QPoint(bar.back().rect.right() + 20, bar.back().rect.center().y()));
    r = WaitFor("a button added at the end", [&expected](const ReadOut &out) {
        return BarIds(out).size() == expected.size() + 1 &&
               std::equal(expected.begin(), expected.end(), BarIds(out).begin());
    });
    const ReadOut::Control added = MainToolBar(r).back();
    ASSERT_TRUE(Customising(r));
    EXPECT_TRUE(Customising(r)->text.contains(added.text))
        << "the customising window lists " << added.text.toStdString();
    expected.push_back(added.id);

    // Finished by a right click on the bar, which keeps what was made.
    Click(QPoint(MainToolBar(r).back().rect.right() + 20, MainToolBar(r).back().rect.center().y()), 3);
    r = WaitFor("customising ended", [](const ReadOut &out) {
        return std::none_of(out.Dialogs().begin(), out.Dialogs().end(),
                            [](const ReadOut::Dialog &d) { return d.title.contains("Customise Toolbars"); });
    });
    DialogsExpected = false;
    EXPECT_EQ(BarIds(r), expected);
}

// When something goes wrong: Help, Find Log files opens the folder of the
// log; Orvane.log there names the steps of this run (the map opened, the
// save), and the log of the run before is kept as Orvane.log1.
TEST_F(UserManual, FindLogFilesOpensTheFolderOfTheLogThatNamesTheSteps)
{
    const QString opened = StandInOpener();
    const QString file = BlankDocument();
    Start({file});
    SaveDocument(file);
    ChooseMenu("Help", "Find Log files");
    WaitUntil("the folder opened", [&opened] { return QFileInfo::exists(opened); });
    const QString folder = FileText(opened);
    ASSERT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    const QString log = QDir(folder).filePath("Orvane.log");
    const QString first = FileText(log);
    // Every line: the seconds since the start, two blanks, the kind of line.
    static const QRegularExpression line(R"(^\d{4}\.\d\d  [><| *!])");
    const QStringList lines = first.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << log.toStdString();
    for (const QString &l : lines)
        EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
    for (const QString &step : {"Entry : InstallMap(" + file + ")", QString("Entry : SaveMap()"),
                                "Saving : " + file, QString("Save successful")})
        EXPECT_TRUE(first.contains(step)) << step.toStdString() << " in\n" << first.toStdString();

    Quit();
    Start({file});
    WaitUntil("this run's log", [&log] { return FileText(log).contains("Entry : InstallMap("); });
    EXPECT_EQ(FileText(log + "1").left(first.size()), first) << "the run before kept as Orvane.log1";
    EXPECT_FALSE(FileText(log).contains("Save successful")) << "a log of this run alone";
}

} // namespace
