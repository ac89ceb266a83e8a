// The harness of the user scenarios: the optimised Velkast on an X display
// of its own (Xvfb through `xvfb-run -a`, openbox maximising the window),
// driven only through X input with xdotool and checked from outside.
//
// A scenario is a TEST_F of a fixture derived from VelkastScenario (or of
// VelkastScenario itself); each becomes a CTest test of its own
// ("scenario.<Fixture>.<Name>"), so that CTest runs them in parallel.
//
// Start-up
//   Every scenario gets a temporary folder (Dir()) holding its registry
//   (MAP_REGISTRY_DIR), profiles (MAP_PROFILE_DIR) and, unless MoveFolders
//   is set false before Start, the editor's folders (MAP_EDITOR_FOLDERS_DIR
//   = Dir()/folders). The map control is registered in that registry before
//   the scenario body runs, so the test may make documents with the control
//   (MakeDocument) and read saved ones back (ReadDocument). Rasters: a
//   picture of one colour (PicturePng) placed on a layer (AddPlacedRaster)
//   or in a document of its own (RasterDocument), and the rasters of a
//   saved document read back (SavedRasters).
//   Start(arguments) starts Velkast with the read-out on (its file is
//   Dir()/readout.txt; see editor/main/test_readout.h for its lines)
//   and returns once the window is maximised and its first map painted
//   (or, with waitForMap false, once the read-out is there). Quit() ends it
//   as a user would; Start may then run it again on the same display.
//
// Input (each waits until the program has received it, never for a time)
//   MoveTo(p), Press(button), Release(button), Click(p) (press and release
//   with no delay between: a quick click), Drag(from, to), DragAndDrop(from,
//   to) (a drag that the program runs itself, ended by a drop), Wheel(p, clicks),
//   Key("ctrl+z"), Type("text") (both sent once the keyboard is with the
//   window that takes them: the modal dialog shown, else the active window), ClickButton(hint) (a tool-bar button by its
//   hint), ChooseMenu("Edit", "Copy") (the title, then the item, clicked),
//   ClickItem("Properties") (an item of the open menu).
//   MapPoint(dx, dy) is a screen point dx, dy pixels from the current map
//   window's top-left corner.
//
// Waiting and reading
//   WaitFor(what, condition) waits until the read-out satisfies the
//   condition and returns it; WaitUntil(what, condition) waits for anything
//   else (a file, the clipboard). Both fail the scenario after a generous
//   guard (kGuardMs), saving a screenshot and the read-out, and they fail it
//   at once when the program has ended or a dialog shows that the scenario
//   did not ask for: its class, title and text are reported. A scenario that
//   expects a dialog calls WaitForDialog(text) and answers it with
//   AnswerDialog(buttonText).
//
// Checks from outside
//   Screenshot(name): the whole screen, kept as
//   <build>/scenario_screens/<Fixture>.<Name>-<name>.png; WaitForScreen
//   takes them until one shows what the scenario waits for, which is all
//   it judges of that screenshot afterwards.
//   Clipboard(target): the clipboard's data of a target, through xclip
//   (Clipboard("TARGETS") lists them).
//   ReadDocument(file): the objects of a saved document read back through
//   the map control in the test's own process; FileBytes(file) its bytes.
#pragma once

#include "tests/support/x_display.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TPMap;
class IKrtObject;

// One snapshot of the program's test read-out.
class ReadOut {
public:
    ReadOut() = default;
    explicit ReadOut(const QByteArray &text);

    // A complete file was read (its last line is "end").
    bool Valid() const { return valid_; }
    int64_t Serial() const;
    // The fields after the key of the first line with that key; empty when
    // there is none.
    QStringList Line(const QString &key) const;
    // Every line with that key, without the key.
    std::vector<QStringList> Lines(const QString &key) const;

    QString Title() const { return Line("title").value(0); }
    QString Status(int panel) const;
    bool Painted() const { return Line("painted").value(0) == "1"; }
    QRect Window() const { return RectAt(Line("window"), 0); }
    // The current map's window on the screen; empty without one.
    QRect Map() const { return RectAt(Line("map"), 0); }
    int TabCount() const { return Line("tabs").value(0).toInt(); }
    int CurrentTab() const { return Line("tabs").value(1).toInt(); }
    QString TabCaption(int index) const;
    QRect TabRect(int index) const;
    QString TabTip(int index) const;
    // The caption of the tool page control's current tab; empty when none
    // is shown.
    QString CurrentToolTab() const;
    int64_t Presses() const { return Line("inputs").value(0).toLongLong(); }
    int64_t Releases() const { return Line("inputs").value(1).toLongLong(); }
    int64_t Keys() const { return Line("inputs").value(2).toLongLong(); }
    int64_t Wheels() const { return Line("inputs").value(3).toLongLong(); }
    int64_t DoubleClicks() const { return Line("inputs").value(4).toLongLong(); }
    QPoint Mouse() const { return {Line("mouse").value(0).toInt(), Line("mouse").value(1).toInt()}; }
    QString Grab() const { return Line("grab").value(0); }
    // The text of the line edit that has the keyboard focus.
    QString FocusText() const { return Line("focus").value(1); }
    // The class of the window that has the keyboard focus.
    QString Active() const { return Line("active").value(0); }
    quint64 ActiveWindow() const { return Line("active").value(1).toULongLong(); }
    // Whether the window takes no command: at start-up, and while a long
    // command with progress shown runs.
    bool Busy() const { return Line("busy").value(0) == "1"; }
    // How many commands have ended, and the tool id of the last.
    int64_t CommandsDone() const { return Line("done").value(0).toLongLong(); }
    int LastCommand() const { return Line("done").value(1).toInt(); }
    // Changes of the selection the window has shown whole (its status and
    // the commands' enabled states).
    int64_t SelectionsShown() const { return Line("selections").value(0).toLongLong(); }

    struct Control {
        QString text; // hint of a button, caption of an item
        QRect rect;   // on the screen
        bool enabled = false;
        bool checked = false;
        int id = 0; // tool id of a button
    };
    // A point on the name in the layer list's row that shows the layer or
    // heading of that name: right of its glyph and swatch, in rows 15
    // pixels high.
    std::optional<QPoint> LayerRowAt(const QString &name) const;
    // A visible tool-bar button whose hint starts with the text.
    std::optional<Control> Button(const QString &hint) const;
    std::optional<Control> Menu(const QString &title) const;
    // A visible push button of the window (a tab's own button) by its
    // caption.
    std::optional<Control> PushButton(const QString &caption) const;
    // The texts of shown windows that do not show whole, one line each
    // (empty when every text has its room).
    std::string Cuts() const;
    // The current tool tab's edit boxes named `name`, in the order made.
    std::vector<QRect> Edits(const QString &name) const;
    // An item of an open menu, whose caption (shortcut text excluded)
    // starts with the text.
    std::optional<Control> Item(const QString &text) const;
    struct Popup {
        QString menu;
        bool exposed = false; // its window shows
        bool active = false;  // the open menu that takes the mouse (the last opened)
        QString highlighted;  // the caption of the item it highlights
        QRect rect;
    };
    // The open menus, and the one that takes the mouse now (none when no
    // menu is open).
    std::vector<Popup> Popups() const;
    std::optional<Popup> ActivePopup() const;
    // The open menu that holds the point (a submenu before its parent).
    std::optional<Popup> PopupAt(QPoint p) const;

    struct Dialog {
        QString className, title, text;
        bool exposed = false; // shown where the window manager put it
        QRect rect;           // its inside, on the screen
        quint64 window = 0;   // the window system's id of its window, once exposed
    };
    std::vector<Dialog> Dialogs() const;
    std::optional<Control> DialogButton(const QString &text) const;
    // The places of the dialogs' buttons with this caption, in their order
    // (colour swatches have none).
    std::vector<QRect> DialogButtonsCaptioned(const QString &text) const;
    // A shown dialog's line edit by its name: its text and place.
    std::optional<Control> DialogEdit(const QString &name) const;
    // A shown dialog's combo box by its name: the entry it shows and its
    // place.
    std::optional<Control> DialogCombo(const QString &name) const;
    // A cell of a shown dialog's table by the table's name: its text and
    // the part of it shown.
    std::optional<Control> DialogCell(const QString &table, int row, int column) const;
    // A running drag's moves over the program's windows, and the drops.
    int64_t DragMoves() const { return Line("drag").value(0).toLongLong(); }
    int64_t Drops() const { return Line("drag").value(1).toLongLong(); }
    // The rows of the shown dialog's list of that item id (tabs read as
    // blanks), at most its first 200.
    QStringList DialogListRows(int itemId) const;
    // The first row of that text in the shown dialog's list of that item
    // id: the part of it shown.
    std::optional<Control> DialogListRow(int itemId, const QString &text) const;
    // A button of the shown dialog of that title by its caption, where
    // dialogs over one another have buttons of the same caption.
    std::optional<Control> DialogButtonOf(const QString &title, const QString &text) const;
    // The rows of a shown dialog's item tree by the tree's name, each as its
    // columns' texts, at most its first 200.
    std::vector<QStringList> DialogTreeRows(const QString &tree) const;
    // The rows of a tool tab's list by the list's name, at most its first
    // 200.
    QStringList TabListRows(const QString &list) const;

    const QByteArray &Text() const { return text_; }

private:
    static QRect RectAt(const QStringList &fields, int first);

    QByteArray text_;
    std::vector<QStringList> lines_;
    bool valid_ = false;
};

// An object of a document as the control reads it.
struct DocumentObject {
    int type = 0; // otPolyline, otPolygon, ... (krt_control.h)
    QString layer;
    std::vector<QPoint> points; // of a polyline or polygon
    QRect bounds;               // bounding rectangle, map units
    bool operator==(const DocumentObject &) const = default;
};

struct Document {
    bool opened = false;
    // The objects on the document's own layers (the page outline and the
    // pen parking are left out).
    std::vector<DocumentObject> objects;
    int Count(int type) const;
    bool operator==(const Document &) const = default;
};

class VelkastScenario : public ::testing::Test {
public:
    // The colours of BlankDocument's layer: its fill, its lines.
    static constexpr QRgb kFill = qRgb(0xC8, 0x1E, 0xA0);
    static constexpr QRgb kLine = qRgb(0x10, 0x90, 0x20);
    // The selection's look: the page outline's style, which the installation
    // gives the page layer.
    static constexpr QRgb kSelection = qRgb(0xFF, 0x00, 0x00);
    // The unit number of centimetres in the control's unit table.
    static constexpr int32_t kUnitCentimetre = 3;

protected:
    static constexpr int kGuardMs = 120000;

    void SetUp() override;
    void TearDown() override;

    // --- Start-up ---
    const QString &Dir() const { return dirPath_; }
    // Set false before Start to leave the editor's folders where they are
    // (in the scenario's own HOME below Dir()).
    bool MoveFolders = true;
    // Variables the program gets besides the harness's own (set before
    // Start; PATH, for instance, to put a stand-in program first).
    QProcessEnvironment ExtraEnvironment;
    // A document written by the control in the test's process: build adds
    // what it needs to the fresh map. Returns its file name (in
    // Dir()/documents).
    QString MakeDocument(const QString &name, const std::function<void(TPMap &)> &build);
    // A map with one layer, "Roads", active and selectable, whose polygons
    // are filled with kFill and whose lines are drawn in kLine, 3 pixels
    // wide: what the scenarios draw on.
    QString BlankDocument(const QString &name = "blank.mpd");
    // Gives a map being made by MakeDocument BlankDocument's layer and
    // returns it.
    static IKrtObject AddRoadsLayer(TPMap &map);
    // Stores the user's shortcuts (value name such as "K350", catalogue
    // position of the tool) where the program keeps them, with the
    // program's version so that the stored settings are kept at its start.
    static void StoreShortcuts(const std::vector<std::pair<std::string, uint32_t>> &shortcuts);
    // Opens debug mode to this user (the access value the program asks of
    // the registry before it lets the mode be switched on).
    static void OpenDebugAccess();
    // This process keeps the registry it read: naming another folder and
    // then this one again makes it read the files the program left anew.
    static void RereadRegistry();
    // Adds a polygon (closed) or a polyline through the points (map units)
    // to the layer.
    static IKrtObject AddFigure(TPMap &map, const IKrtObject &layer, const std::vector<QPoint> &points,
                                bool closed);
    // A picture of one colour, written as PNG to Dir()/data/name; its path.
    QString PicturePng(const QString &name, QRgb colour, QSize size = QSize(40, 30));
    // Adds a raster of the picture to the layer and places it on the
    // rectangle (map units; left and top are its west and south edges).
    static IKrtObject AddPlacedRaster(TPMap &map, const IKrtObject &layer, const QString &png,
                                      const QRect &place);
    // A document with BlankDocument's layer holding an open frame of lines
    // along the frame rectangle, which sets the view, then what more adds
    // (if anything), then a raster of the picture placed on the rectangle.
    QString RasterDocument(const QString &name, const QString &png, const QRect &place, const QRect &frame,
                           const std::function<void(TPMap &, const IKrtObject &)> &more = {});
    // Each raster of a saved document, in collection order: its file and
    // its bounding rectangle (left and top the smaller coordinates).
    struct SavedRaster {
        std::string file;
        QRect place;
    };
    static std::vector<SavedRaster> SavedRasters(const QString &file);
    void Start(const QStringList &arguments = {}, bool waitForMap = true);
    // Closes the window as the user would (File, Exit), answering No to a
    // question about saving, and waits for the program to end. Returns
    // whether it was asked.
    bool Quit();

    // --- Input ---
    void MoveTo(QPoint p);
    void Press(int button = 1);
    void Release(int button = 1);
    void Click(QPoint p, int button = 1);
    // A click whose press opens a modal dialog: the release then reaches no
    // window of the program (the dialog blocks the one under the pointer),
    // so the wait is for the dialog that shows the text; the read-out that
    // shows it.
    ReadOut ClickOpeningDialog(QPoint p, int button, const QString &text);
    // The same for a double click (with the left button).
    ReadOut DoubleClickOpeningDialog(QPoint p, const QString &text);
    void DoubleClick(QPoint p);
    void Drag(QPoint from, QPoint to, int button = 1);
    // Drags what a press at from picks up (a column of a sample grid) with
    // the left button and drops it at to: each move seen by the drag, and
    // the drop made.
    void DragAndDrop(QPoint from, QPoint to);
    void Wheel(QPoint at, int clicks); // positive: up (away from the user)
    void Key(const QString &keys);
    void Type(const QString &text);
    // Clicks a tool-bar button once it is enabled and the window is free (a
    // button clicked while the window is busy is ignored by the program);
    // returns the read-out it clicked on.
    ReadOut ClickButton(const QString &hint);
    // Clicks a tool-bar button whose command makes a tool current (a figure
    // to draw, a node to move) and waits until the program has run that
    // command: the clicks on the map that follow go to that tool.
    void ChooseTool(const QString &hint);
    void ChooseMenu(const QString &menu, const QString &item);
    // Clicks an item of the open menu that takes the mouse (a context
    // menu, a submenu opened) once the menu shows and highlights the item
    // under the pointer: a menu takes a release over the item it
    // highlights. Whether what the item opens was expected is for the
    // scenario's next wait to judge.
    void ClickItem(const QString &text);
    // Clicks into a line edit of a tab, replaces its text and waits until
    // the edit shows it.
    void TypeInto(QPoint edit, const QString &text);
    // Opens a menu and returns the read-out with its items shown; the menu
    // stays open (Key("Escape") closes it).
    ReadOut OpenMenu(const QString &menu);
    // Waits until the Edit menu offers to undo the step of that caption,
    // then closes the menu.
    void ExpectUndo(const QString &caption);
    // The same for Redo.
    void ExpectRedo(const QString &caption);
    // Nothing selected, by the tool bar's button.
    void Deselect();
    // Shift pressed (seen by the program) or let go over the display.
    void HoldShift() { HoldKey("shift"); }
    void LetShiftGo() { LetKeyGo("shift"); }
    // The same for any modifier by its X name ("ctrl", "alt").
    void HoldKey(const QString &key);
    void LetKeyGo(const QString &key);
    QPoint MapPoint(int dx, int dy) const;

    // --- What users do often ---
    // Draws with the tool bar's figure tool: clicks at each point but the
    // last, and a double click at the last, which ends the figure. Waits
    // until the new figure is the selection.
    void DrawFigure(const QString &toolHint, const std::vector<QPoint> &points);
    // Draws a polyline from high up on the left down to low on the right and
    // a polygon high on the right of the map window, the extremes of all
    // objects, and leaves nothing selected; waits until both show and
    // returns the proportions (width by height) of what they cover.
    double DrawSpreadFigures();
    // File, Save; waits until the document's file is replaced.
    void SaveDocument(const QString &file);
    // Prints to the PDF file pdf: start gives the command, the print dialog
    // is answered with OK, and the wait ends when the file is written and
    // the window is free again.
    void PrintWith(const std::function<void()> &start, const QString &pdf);
    // Opens the Legend tab and chooses the `count` layers that follow the
    // first of its list (a click on the first row, Down, then Shift+Down),
    // each key taken before the next.
    void ChooseLegendLayers(int count);
    // File, the submenu (Import, Export) and its item, which must be
    // enabled; the dialogs that follow are expected.
    void ChooseFileSubmenuItem(const QString &submenu, const QString &item);
    // File, Import and the item; the file typed into the file dialog. The
    // import's dialogs are expected from then on.
    void ChooseImport(const QString &item, const QString &file);
    // File, Export and the item of a converter's export; the file typed into
    // the export's file dialog once its name box has the keyboard, then
    // Return. The export's dialogs are expected from then on.
    void ChooseExport(const QString &item, const QString &file);
    // Opens the Title Box tab, chooses the first template of its list (the
    // shipped library's "A4 Site Plan", with a footer, a scale bar and a
    // logo) and draws it at the page's bottom right corner; waits until the
    // box is drawn whole (its "Title Box" step closed, which Undo offers)
    // and returns the tab's read-out from before.
    ReadOut DrawFirstTitleBoxTemplate();
    // Closes the map cleaner that follows an import that brought objects
    // and waits until no dialog is left.
    void CloseCleaner();
    // Opens the Transformation dialog from the Transform tab (Tools >
    // Transform) and waits until it shows; dialogs are expected from then on.
    ReadOut OpenTransformationDialog();

    // --- Waiting ---
    ReadOut Current() const;
    ReadOut WaitFor(const std::string &what, const std::function<bool(const ReadOut &)> &condition,
                    int guardMs = kGuardMs);
    bool WaitUntil(const std::string &what, const std::function<bool()> &condition, int guardMs = kGuardMs);
    ReadOut WaitForStatus(int panel, const std::function<bool(const QString &)> &condition);
    ReadOut WaitForDialog(const QString &text);
    // Waits until the dialog of that class (and text, when given) has the
    // keyboard; where the window manager left it with the window the dialog
    // blocks, clicks inside the dialog's margin, as a user would.
    ReadOut KeyboardTo(const QString &className, const QString &text = {});
    void AnswerDialog(const QString &buttonText);
    // Types a file name into the file dialog showing "text" once it has the
    // keyboard (keys sent before that are lost on a loaded machine), then
    // presses Return.
    void TypeIntoFileDialog(const QString &text, const QString &fileName);
    // Dialogs the scenario expects: WaitFor does not fail on them.
    bool DialogsExpected = false;

    // --- Checks from outside ---
    QImage Screenshot(const QString &name);
    // Takes screenshots until one satisfies the condition (the window is
    // drawn by a thread of its own, after the event that changed it); that
    // one is kept under the name and returned. The read-out does not say
    // when a picture is complete, so the condition must hold all that the
    // scenario then judges of the screenshot: one that shows part of it may
    // be a picture the program is still drawing.
    QImage WaitForScreen(const QString &name, const std::string &what,
                         const std::function<bool(const QImage &)> &condition);
    // A map framed by lines of BlankDocument's layer that run through map
    // units 0 and extent.width() across and 0 and extent.height() up, round
    // a polygon of that layer, as the map window shows it.
    struct FramedView {
        QImage shot;  // the screenshot that shows it
        QRect fill;   // the polygon's fill on the screen
        QRect frame;  // the frame's lines on the screen
        QSize extent; // what the frame spans, map units
        // The screen point of a map point, by the middles of the frame's
        // lines (3 pixels wide).
        QPoint At(int x, int y) const;
    };
    // Waits until the map window shows the fill more than minSide pixels
    // each way inside the frame; that screenshot is kept as "opened".
    FramedView WaitForFramedFill(QSize extent, int minSide);
    // Waits until a pixel within 4 of the point differs from `before` (a mark
    // drawn there); that screenshot is kept under the name and returned.
    QImage WaitForChangeAround(const QString &name, const std::string &what, QPoint point,
                               const QImage &before);
    // The selection is "clipboard", or "primary" for the text a middle
    // click pastes.
    QByteArray Clipboard(const QString &target) const;
    // The title of the window that the shown top-level window of that title
    // stands over (its WM_TRANSIENT_FOR, read with xdotool and xprop);
    // empty when it stands over none or no such window shows.
    QString OwnerWindowTitle(const QString &title) const;
    // The place and size on the screen of the shown top-level window of that
    // title as the X server has them (xdotool; the window manager's frame
    // left out); empty when no such window shows.
    QRect WindowGeometry(const QString &title) const;
    // Runs an outside program (GDAL's tools, say) to its end and returns
    // what it printed; one that cannot run or fails fails the scenario.
    QString RunTool(const QString &program, const QStringList &arguments);
    // The same for the scenarios' own programs that work through the engine
    // (web_map_document, line_heights): off screen, with their registry and
    // profile in Dir()/writer.
    QString RunEngineTool(const QString &program, const QStringList &arguments);
    // Puts text on the display's clipboard (or another selection) through
    // xclip, as another program would, and waits until it gives it back.
    void SetClipboardText(const QByteArray &text);
    Document ReadDocument(const QString &file) const;
    // Opens a saved document with the map control in the test's process and
    // calls visit with each of its objects in collection order; false when
    // it cannot be opened.
    static bool ForEachObject(const QString &file,
                              const std::function<void(TPMap &, const IKrtObject &)> &visit);
    static QByteArray FileBytes(const QString &file);
    // Where two saved documents part: empty when their bytes are equal. A
    // document keeps the time of day it was saved ("hh:mm:ss : Version ..."):
    // that stamp is left out.
    static std::string SavedDifference(QByteArray a, QByteArray b);
    QProcess &Program() { return velkast_; }
    // A stand-in for the desktop's opener (xdg-open), put first on the
    // program's PATH (call before Start): it writes what it was asked to
    // open into the file whose name it returns, once the program asks, and
    // ends with the exit code given (3: xdg-open's when no program to show
    // the file is installed).
    QString StandInOpener(int exitCode = 0);
    // The buttons of the main tool bar, the topmost row of buttons above the
    // map (so that no glyph of the customising window counts), left to
    // right.
    static std::vector<ReadOut::Control> MainToolBar(const ReadOut &r);
    // DISPLAY and XAUTHORITY of the scenario's display, for clients of the
    // test's own that talk to the X server (empty before Start).
    const QProcessEnvironment &DisplayEnvironment() const { return display_.Environment(); }

private:
    void Xdotool(const QStringList &arguments);
    // What an X client of the scenario's display printed (trimmed); empty
    // when it could not run or failed.
    QString XOutput(const QString &program, const QStringList &arguments) const;
    // The id of the shown top-level window of that title; empty for none.
    QString ShownWindow(const QString &title) const;
    // Moves the pointer to p until the program reports a read-out that
    // settles it (the pointer at p, or what `settled` also accepts); a move
    // it has not seen within a while is made again from a pixel aside.
    ReadOut PointerTo(const std::string &what, QPoint p, const std::function<bool(const ReadOut &)> &settled);
    // Waits until the Edit menu offers the item, enabled, then closes it.
    void ExpectEditItem(const QString &text);
    void Fail(const std::string &what);
    std::string ProgramThreads() const;
    std::string XState() const;
    // Waits until keys sent now reach a window of the program that takes
    // them: the X server's keyboard focus on the modal dialog that shows,
    // else on the window the program calls active.
    void KeysToTheProgram();
    // Waits until the dialog target finds has the keyboard (see KeyboardTo).
    ReadOut KeyboardToDialog(const std::string &what,
                             const std::function<std::optional<ReadOut::Dialog>(const ReadOut &)> &target);
    // The window the X server sends keys to (0 when none).
    quint64 XFocus() const;
    std::string Name() const;

    QTemporaryDir dir_;
    QString dirPath_;
    QString readout_;
    TestXDisplay display_;
    QProcessEnvironment environment_;
    QProcess velkast_;
    bool endExpected_ = false; // Quit is under way
    int shots_ = 0;
};

// Screen pixels near a colour, within the rectangle.
int CountNear(const QImage &image, QRgb colour, const QRect &area, int tolerance = 24);
// The rectangle around the pixels near the colour; empty when none.
QRect BoundsOf(const QImage &image, QRgb colour, const QRect &area, int tolerance = 24);
// The centres of the separate patches (4-connected) of pixels near the
// colour within the area, each of at least minPixels, ordered by x.
std::vector<QPointF> PatchCentres(const QImage &image, QRgb colour, const QRect &area, int minPixels,
                                  int tolerance = 24);
// The rectangle around the pixels of BlankDocument's layer (lines and fill)
// within the area.
QRect DrawnBounds(const QImage &image, const QRect &area);
// Whether what BlankDocument's layer shows lies inside the map window's
// client area (the window less its scroll bars) with a few pixels free on
// every side, in the proportions given (width by height: nothing cut off),
// and fills the client area in one direction, as View All shows it.
bool ShownWhole(const QImage &image, const QRect &map, double proportions);
