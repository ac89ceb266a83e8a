#include "tests/editor/scenarios/scenario.h"

#include "editor/main/main_rules.h"

#include "platform/registry.h"
#include "platform/text_codec.h"

#include "editor/main/first_run.h"
#include "editor/main/test_readout.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/global.h"
#include "tests/support/saved_map_difference.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImage>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>

#include <sys/stat.h>

// --- ReadOut -------------------------------------------------------------------

ReadOut::ReadOut(const QByteArray &text) : text_(text)
{
    const QStringList rows = QString::fromUtf8(text).split('\n');
    for (const QString &row : rows)
        if (!row.isEmpty())
            lines_.push_back(row.split('\t'));
    valid_ = !lines_.empty() && lines_.back().value(0) == "end";
}

int64_t ReadOut::Serial() const { return Line("serial").value(0).toLongLong(); }

QStringList ReadOut::Line(const QString &key) const
{
    for (const QStringList &line : lines_)
        if (line.value(0) == key)
            return line.mid(1);
    return {};
}

std::vector<QStringList> ReadOut::Lines(const QString &key) const
{
    std::vector<QStringList> found;
    for (const QStringList &line : lines_)
        if (line.value(0) == key)
            found.push_back(line.mid(1));
    return found;
}

QString ReadOut::Status(int panel) const
{
    for (const QStringList &line : Lines("status"))
        if (line.value(0).toInt() == panel)
            return line.value(1);
    return {};
}

QString ReadOut::TabCaption(int index) const
{
    for (const QStringList &line : Lines("tab"))
        if (line.value(0).toInt() == index)
            return line.value(1);
    return {};
}

QString ReadOut::TabTip(int index) const
{
    for (const QStringList &line : Lines("tab"))
        if (line.value(0).toInt() == index)
            return line.value(6);
    return {};
}

QString ReadOut::CurrentToolTab() const
{
    for (const QStringList &line : Lines("tooltab"))
        if (line.value(5) == "1")
            return line.value(0);
    return {};
}

QRect ReadOut::TabRect(int index) const
{
    for (const QStringList &line : Lines("tab"))
        if (line.value(0).toInt() == index)
            return RectAt(line, 2);
    return {};
}

QRect ReadOut::RectAt(const QStringList &fields, int first)
{
    if (fields.size() < first + 4)
        return {};
    return {fields[first].toInt(), fields[first + 1].toInt(), fields[first + 2].toInt(),
            fields[first + 3].toInt()};
}

std::optional<ReadOut::Control> ReadOut::Button(const QString &hint) const
{
    for (const QStringList &line : Lines("button"))
        if (line.value(1).startsWith(hint))
            return Control{line.value(1), RectAt(line, 2), line.value(6) == "1", line.value(7) == "1",
                           line.value(0).toInt()};
    return std::nullopt;
}

std::optional<QPoint> ReadOut::LayerRowAt(const QString &name) const
{
    const QStringList list = Line("layers");
    for (const QStringList &line : Lines("layerrow"))
        if (line.value(2) == name)
            return QPoint(list.value(1).toInt() + 79, list.value(2).toInt() + line.value(0).toInt() * 15 + 7);
    return std::nullopt;
}

std::optional<ReadOut::Control> ReadOut::PushButton(const QString &caption) const
{
    for (const QStringList &line : Lines("pbutton"))
        if (line.value(0) == caption)
            return Control{line.value(0), RectAt(line, 1), line.value(5) == "1", false, 0};
    return std::nullopt;
}

std::string ReadOut::Cuts() const
{
    std::string cuts;
    for (const QStringList &cut : Lines("cut"))
        cuts += cut.join(" | ").toStdString() + "\n";
    return cuts;
}

std::vector<QRect> ReadOut::Edits(const QString &name) const
{
    std::vector<QRect> edits;
    for (const QStringList &line : Lines("edit"))
        if (line.value(0) == name)
            edits.push_back(RectAt(line, 1));
    return edits;
}

std::optional<ReadOut::Control> ReadOut::Menu(const QString &title) const
{
    for (const QStringList &line : Lines("menu"))
        if (line.value(0) == title)
            return Control{line.value(0), RectAt(line, 1), line.value(5) == "1", false, 0};
    return std::nullopt;
}

std::optional<ReadOut::Control> ReadOut::Item(const QString &text) const
{
    for (const QStringList &line : Lines("item")) {
        // The item's text may carry its shortcut after a tab, written as a blank.
        if (line.value(1).startsWith(text))
            return Control{line.value(1), RectAt(line, 2), line.value(6) == "1", line.value(7) == "1", 0};
    }
    return std::nullopt;
}

std::vector<ReadOut::Popup> ReadOut::Popups() const
{
    std::vector<Popup> popups;
    for (const QStringList &line : Lines("popup"))
        popups.push_back(
            {line.value(0), line.value(1) == "1", line.value(2) == "1", line.value(3), RectAt(line, 4)});
    return popups;
}

std::optional<ReadOut::Popup> ReadOut::ActivePopup() const
{
    for (const Popup &popup : Popups())
        if (popup.active)
            return popup;
    return std::nullopt;
}

std::optional<ReadOut::Popup> ReadOut::PopupAt(QPoint p) const
{
    if (const auto active = ActivePopup(); active && active->rect.contains(p))
        return active;
    for (const Popup &popup : Popups())
        if (popup.rect.contains(p))
            return popup;
    return std::nullopt;
}

std::vector<ReadOut::Dialog> ReadOut::Dialogs() const
{
    std::vector<Dialog> dialogs;
    for (const QStringList &line : Lines("dialog"))
        dialogs.push_back({line.value(0), line.value(1), line.value(2), line.value(3) == "1", RectAt(line, 4),
                           line.value(8).toULongLong()});
    return dialogs;
}

QStringList ReadOut::DialogListRows(int itemId) const
{
    QStringList rows;
    for (const QStringList &line : Lines("dlistrow"))
        if (line.value(0) == QString::number(itemId))
            rows << line.value(1);
    return rows;
}

std::optional<ReadOut::Control> ReadOut::DialogListRow(int itemId, const QString &text) const
{
    for (const QStringList &line : Lines("dlistrow"))
        if (line.value(0) == QString::number(itemId) && line.value(1) == text)
            return Control{text, RectAt(line, 2), true, false, 0};
    return std::nullopt;
}

std::optional<ReadOut::Control> ReadOut::DialogButtonOf(const QString &title, const QString &text) const
{
    // A dialog's buttons follow its own line, up to the next dialog's.
    bool inside = false;
    for (const QStringList &line : lines_) {
        if (line.value(0) == "dialog")
            inside = line.value(2) == title && line.value(4) == "1";
        else if (inside && line.value(0) == "dbutton" && line.value(1) == text)
            return Control{text, RectAt(line, 2), line.value(6) == "1", false, 0};
    }
    return std::nullopt;
}

std::vector<QStringList> ReadOut::DialogTreeRows(const QString &tree) const
{
    std::vector<QStringList> rows;
    for (const QStringList &line : Lines("dtreerow"))
        if (line.value(0) == tree)
            rows.push_back(line.mid(1));
    return rows;
}

QStringList ReadOut::TabListRows(const QString &list) const
{
    QStringList rows;
    for (const QStringList &line : Lines("tlistrow"))
        if (line.value(0) == list)
            rows << line.value(1);
    return rows;
}

std::optional<ReadOut::Control> ReadOut::DialogButton(const QString &text) const
{
    // A dialog not yet shown where the window manager puts it gives its
    // buttons' places from before the move.
    for (const QStringList &line : Lines("dialog"))
        if (line.value(3) != "1")
            return std::nullopt;
    for (const QStringList &line : Lines("dbutton"))
        if (line.value(0) == text)
            return Control{line.value(0), RectAt(line, 1), line.value(5) == "1", false, 0};
    return std::nullopt;
}

std::vector<QRect> ReadOut::DialogButtonsCaptioned(const QString &text) const
{
    std::vector<QRect> places;
    for (const QStringList &line : Lines("dbutton"))
        if (line.value(0) == text)
            places.push_back(RectAt(line, 1));
    return places;
}

std::optional<ReadOut::Control> ReadOut::DialogEdit(const QString &name) const
{
    for (const QStringList &line : Lines("dedit"))
        if (line.value(0) == name)
            return Control{line.value(1), RectAt(line, 2), true, false, 0};
    return std::nullopt;
}

std::optional<ReadOut::Control> ReadOut::DialogCombo(const QString &name) const
{
    for (const QStringList &line : Lines("dcombo"))
        if (line.value(0) == name)
            return Control{line.value(1), RectAt(line, 2), true, false, 0};
    return std::nullopt;
}

std::optional<ReadOut::Control> ReadOut::DialogCell(const QString &table, int row, int column) const
{
    for (const QStringList &line : Lines("dcell"))
        if (line.value(0) == table && line.value(1).toInt() == row && line.value(2).toInt() == column)
            return Control{line.value(3), RectAt(line, 4), true, false, 0};
    return std::nullopt;
}

int Document::Count(int type) const
{
    int count = 0;
    for (const DocumentObject &object : objects)
        count += object.type == type ? 1 : 0;
    return count;
}

// --- Pixels --------------------------------------------------------------------

namespace {

// Which file a name stands for, and when it was last written: a save
// replaces the document by a new file, so a save whose bytes equal the
// last one's (nothing changed, within the same second) still shows.
struct FileWritten {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t seconds = 0, nanoseconds = 0;
    off_t size = 0;
    bool operator==(const FileWritten &) const = default;
};

std::optional<FileWritten> WrittenStamp(const QString &file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return std::nullopt;
    return FileWritten{st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size};
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// SCENARIO_SCREENS_DIR moves them, for running one scenario several times
// at once.
QString ScreensFolder()
{
    const QString moved = qEnvironmentVariable("SCENARIO_SCREENS_DIR");
    return moved.isEmpty() ? QStringLiteral(SCENARIO_SCREENS) : moved;
}

} // namespace

int CountNear(const QImage &image, QRgb colour, const QRect &area, int tolerance)
{
    const QRect inside = area.intersected(image.rect());
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += Near(image.pixel(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

QRect BoundsOf(const QImage &image, QRgb colour, const QRect &area, int tolerance)
{
    const QRect inside = area.intersected(image.rect());
    QRect bounds;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (Near(image.pixel(x, y), colour, tolerance))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

std::vector<QPointF> PatchCentres(const QImage &image, QRgb colour, const QRect &area, int minPixels,
                                  int tolerance)
{
    const QRect r = area & image.rect();
    std::vector<char> seen(size_t(r.width()) * size_t(r.height()), 0);
    const auto near = [&](int x, int y) {
        const QRgb c = image.pixel(x, y);
        return std::abs(qRed(c) - qRed(colour)) <= tolerance &&
               std::abs(qGreen(c) - qGreen(colour)) <= tolerance &&
               std::abs(qBlue(c) - qBlue(colour)) <= tolerance;
    };
    std::vector<QPointF> centres;
    for (int y0 = r.top(); y0 <= r.bottom(); ++y0)
        for (int x0 = r.left(); x0 <= r.right(); ++x0) {
            char &mark = seen[size_t(y0 - r.top()) * size_t(r.width()) + size_t(x0 - r.left())];
            if (mark || !near(x0, y0))
                continue;
            mark = 1;
            std::vector<QPoint> stack = {{x0, y0}};
            QRect box;
            int pixels = 0;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                ++pixels;
                box |= QRect(p, QSize(1, 1));
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (!r.contains(q))
                        continue;
                    char &m = seen[size_t(q.y() - r.top()) * size_t(r.width()) + size_t(q.x() - r.left())];
                    if (!m && near(q.x(), q.y())) {
                        m = 1;
                        stack.push_back(q);
                    }
                }
            }
            if (pixels >= minPixels)
                centres.emplace_back(box.left() + box.width() / 2.0, box.top() + box.height() / 2.0);
        }
    std::sort(centres.begin(), centres.end(),
              [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    return centres;
}

QRect DrawnBounds(const QImage &image, const QRect &area)
{
    return BoundsOf(image, VelkastScenario::kLine, area) | BoundsOf(image, VelkastScenario::kFill, area);
}

bool ShownWhole(const QImage &image, const QRect &map, double proportions)
{
    const QRect d = DrawnBounds(image, map);
    const QRect client = map.adjusted(0, 0, -14, -14);
    if (d.isEmpty() || !client.adjusted(3, 3, -3, -3).contains(d))
        return false;
    const double ratio = double(d.width()) / d.height();
    return std::abs(ratio / proportions - 1) < 0.05 &&
           (d.width() > client.width() * 0.8 || d.height() > client.height() * 0.8);
}

// --- Start-up ------------------------------------------------------------------

void VelkastScenario::SetUp()
{
    const QStringList missing = TestXDisplay::MissingTools({"xclip"});
    if (!missing.isEmpty())
        GTEST_FAIL() << missing.join(' ').toStdString() << " missing: scripts/setup.sh installs it";
    ASSERT_TRUE(dir_.isValid());
    dirPath_ = dir_.path();
    readout_ = dirPath_ + "/readout.txt";
    for (const char *sub : {"registry", "profiles", "folders", "home", "documents"})
        QDir(dirPath_).mkpath(sub);
    // The test's own process reads and writes documents through the
    // control, registered in the scenario's registry as Velkast would.
    setenv("MAP_REGISTRY_DIR", (dirPath_ + "/registry").toLocal8Bit().constData(), 1);
    setenv("MAP_PROFILE_DIR", (dirPath_ + "/profiles").toLocal8Bit().constData(), 1);
    ASSERT_NE(EnsureControlRegistered(kMapCtrlClsid, {MAP_REAL_CONTROL}), TRegistrationResult::Failed);
}

void VelkastScenario::TearDown()
{
    if (HasFailure() && velkast_.state() == QProcess::Running && !display_.Display().isEmpty()) {
        Screenshot("failure");
        if (qEnvironmentVariableIsSet("SCENARIO_HOLD_ON_FAILURE")) {
            std::printf("holding display %s\n", qPrintable(display_.Display()));
            std::fflush(stdout);
            velkast_.waitForFinished(-1);
        }
    }
    if (velkast_.state() != QProcess::NotRunning) {
        velkast_.kill();
        velkast_.waitForFinished(20000);
    }
    display_.Stop();
    if (HasFailure()) {
        std::printf("--- Velkast's output ---\n%s%s\n", velkast_.readAllStandardOutput().constData(),
                    velkast_.readAllStandardError().constData());
        std::printf("--- the last read-out ---\n%s\n", Current().Text().constData());
        // The scenario's folder stays for a look: documents, registry, logs.
        dir_.setAutoRemove(false);
        std::printf("--- kept: %s\n", dirPath_.toLocal8Bit().constData());
    }
    unsetenv("MAP_REGISTRY_DIR");
    unsetenv("MAP_PROFILE_DIR");
}

std::string VelkastScenario::Name() const
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

QString VelkastScenario::MakeDocument(const QString &name, const std::function<void(TPMap &)> &build)
{
    const QString file = dirPath_ + "/documents/" + name;
    QWidget tab;
    TPMap map(&tab);
    // The editor's documents keep centimetres, as its templates do (a bare
    // control's map is in metres, where the importers' centimetres would be
    // a hundred times too large beside texts sized by the page).
    map.Control().UnitsSet(1, kUnitCentimetre);
    map.Control().UnitsSet(2, kUnitCentimetre);
    build(map);
    EXPECT_TRUE(map.Save(file.toStdString())) << file.toStdString();
    return file;
}

QString VelkastScenario::BlankDocument(const QString &name)
{
    return MakeDocument(name, [](TPMap &map) { AddRoadsLayer(map); });
}

IKrtObject VelkastScenario::AddRoadsLayer(TPMap &map)
{
    const IKrtObject layer = map.NewLayer("Roads", 100);
    // The control takes colours as 0x00BBGGRR; a width flag of 1 is pixels.
    const auto bgr = [](QRgb c) { return int32_t(qRed(c) | qGreen(c) << 8 | qBlue(c) << 16); };
    map.SetLayerFill(layer, uint32_t(bgr(kFill)), 0, 1);
    map.SetLayerLineStyle(layer, 0, 3, bgr(kLine), 1);
    map.SetActiveLayer(layer);
    return layer;
}

void VelkastScenario::RereadRegistry()
{
    const QByteArray folder = qgetenv("MAP_REGISTRY_DIR");
    setenv("MAP_REGISTRY_DIR", (folder + "/elsewhere").constData(), 1);
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key) == ERROR_SUCCESS)
        RegCloseKey(key);
    setenv("MAP_REGISTRY_DIR", folder.constData(), 1);
}

void VelkastScenario::StoreShortcuts(const std::vector<std::pair<std::string, uint32_t>> &shortcuts)
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vorn Technology\\ORVPro", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string version = kVersionText;
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE *>(version.c_str()),
                   DWORD(version.size() + 1));
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vorn Technology\\ORVPro\\Toolbars", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const auto &[name, position] : shortcuts) {
        const DWORD data = position;
        RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&data), sizeof data);
    }
    RegCloseKey(key);
}

void VelkastScenario::OpenDebugAccess()
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vorn Technology\\ORVPro", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD access = kDebugAccessValue;
    RegSetValueExA(key, "Debug", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&access), sizeof access);
    RegCloseKey(key);
}

IKrtObject VelkastScenario::AddFigure(TPMap &map, const IKrtObject &layer, const std::vector<QPoint> &points,
                                      bool closed)
{
    const IKrtPoly poly = IKrtPoly::New();
    poly.PutIsPolyline(!closed);
    const IKrtPoints vertices = poly.Points();
    for (const QPoint &p : points)
        vertices.AddXY(p.x(), p.y());
    const IKrtObject added = map.AddPoly(poly, layer);
    EXPECT_TRUE(added) << "the figure was not added";
    return added;
}

QString VelkastScenario::PicturePng(const QString &name, QRgb colour, QSize size)
{
    QDir(dirPath_).mkpath("data");
    const QString png = dirPath_ + "/data/" + name;
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(colour));
    EXPECT_TRUE(image.save(png, "PNG")) << png.toStdString();
    return png;
}

IKrtObject VelkastScenario::AddPlacedRaster(TPMap &map, const IKrtObject &layer, const QString &png,
                                            const QRect &place)
{
    const IKrtRaster r = IKrtRaster::New();
    r.PutFileName(png.toStdString());
    const IKrtObject made = map.AddRasterOnLayer(r, layer);
    EXPECT_TRUE(made) << "the raster was not added: " << png.toStdString();
    if (!made)
        return made;
    const IKrtRaster placed = made.Raster();
    placed.PutOriginX(place.left());
    placed.PutOriginY(place.top());
    placed.PutWidth(place.width() - 1);
    placed.PutHeight(place.height() - 1);
    made.PutRaster(placed);
    return made;
}

QString VelkastScenario::RasterDocument(const QString &name, const QString &png, const QRect &place,
                                        const QRect &frame,
                                        const std::function<void(TPMap &, const IKrtObject &)> &more)
{
    return MakeDocument(name, [&](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(
            map, layer,
            {frame.topLeft(), frame.topRight(), frame.bottomRight(), frame.bottomLeft(), frame.topLeft()},
            false);
        if (more)
            more(map, layer);
        AddPlacedRaster(map, layer, png, place);
    });
}

std::vector<VelkastScenario::SavedRaster> VelkastScenario::SavedRasters(const QString &file)
{
    std::vector<SavedRaster> found;
    EXPECT_TRUE(ForEachObject(file, [&found](TPMap &, const IKrtObject &o) {
        if (o.ObjectType() != otRaster)
            return;
        const IKrtRect b = o.BoundingRectangle();
        found.push_back({o.Raster().FileName(),
                         QRect(QPoint(std::min(b.left(), b.right()), std::min(b.top(), b.bottom())),
                               QPoint(std::max(b.left(), b.right()), std::max(b.top(), b.bottom())))});
    })) << file.toStdString();
    return found;
}

void VelkastScenario::Start(const QStringList &arguments, bool waitForMap)
{
    if (display_.Display().isEmpty()) {
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("MAP_REGISTRY_DIR", dirPath_ + "/registry");
        environment_.insert("MAP_PROFILE_DIR", dirPath_ + "/profiles");
        environment_.insert("HOME", dirPath_ + "/home");
        environment_.remove("XDG_CONFIG_HOME");
        environment_.remove("XDG_DATA_HOME");
        environment_.remove("XDG_DOCUMENTS_DIR");
        const std::string error = display_.Start(environment_);
        ASSERT_EQ(error, "") << "the X display did not start";
        environment_ = display_.Environment();
        environment_.insert("QT_QPA_PLATFORM", "xcb");
        environment_.insert(kTestReadoutVariable, readout_);
    }
    if (MoveFolders)
        environment_.insert(kEditorFoldersVariable, dirPath_ + "/folders");
    else
        environment_.remove(kEditorFoldersVariable);
    for (const QString &name : ExtraEnvironment.keys())
        environment_.insert(name, ExtraEnvironment.value(name));
    QFile::remove(readout_);
    endExpected_ = false;
    velkast_.setProcessEnvironment(environment_);
    velkast_.setWorkingDirectory(dirPath_);
    velkast_.start(VELKAST_PROGRAM, arguments);
    ASSERT_TRUE(velkast_.waitForStarted(60000));
    if (!waitForMap) {
        WaitFor("the read-out", [](const ReadOut &) { return true; });
        return;
    }
    WaitFor("the maximised window with its first map painted", [](const ReadOut &r) {
        return r.Painted() && r.Window().width() >= TestXDisplay::kWidth && !r.Map().isEmpty();
    });
}

bool VelkastScenario::Quit()
{
    const bool expected = DialogsExpected;
    DialogsExpected = true;
    endExpected_ = true;
    ChooseMenu("File", "Exit");
    // A changed document asks first; the scenario saved what it wanted.
    WaitUntil("the program to end or ask", [this] {
        return velkast_.state() == QProcess::NotRunning || Current().DialogButton("No").has_value();
    });
    const bool asked = velkast_.state() != QProcess::NotRunning;
    if (asked)
        AnswerDialog("No");
    WaitUntil("the program to end", [this] { return velkast_.state() == QProcess::NotRunning; });
    EXPECT_EQ(velkast_.exitStatus(), QProcess::NormalExit);
    DialogsExpected = expected;
    endExpected_ = false;
    return asked;
}

// --- Input ---------------------------------------------------------------------

void VelkastScenario::Xdotool(const QStringList &arguments)
{
    // A start that failed sent nothing, so it may be tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment_);
        xdotool.start("xdotool", arguments);
        if (!xdotool.waitForStarted(60000))
            continue;
        xdotool.waitForFinished(60000);
        if (xdotool.state() == QProcess::NotRunning && xdotool.exitStatus() == QProcess::NormalExit &&
            xdotool.exitCode() == 0)
            return;
        ADD_FAILURE() << "xdotool " << arguments.join(' ').toStdString() << ": exit code "
                      << xdotool.exitCode()
                      << (xdotool.exitStatus() == QProcess::CrashExit ? " (crashed) " : " ")
                      << xdotool.errorString().toStdString() << " "
                      << xdotool.readAllStandardError().toStdString();
        return;
    }
    ADD_FAILURE() << "xdotool did not start";
}

void VelkastScenario::MoveTo(QPoint p)
{
    // Where the program last saw the pointer (scenarios may also move it
    // with xdotool themselves): a move to the same place makes no event.
    if (Current().Mouse() == p)
        return;
    PointerTo("the pointer at " + std::to_string(p.x()) + "," + std::to_string(p.y()), p,
              [](const ReadOut &) { return false; });
}

ReadOut VelkastScenario::PointerTo(const std::string &what, QPoint p,
                                   const std::function<bool(const ReadOut &)> &settled)
{
    // On a loaded machine the program has been seen to miss a move (no
    // event reached it while other moves did): after a while without it,
    // the pointer is moved again, from a pixel aside so that it moves.
    constexpr int kAttemptMs = 15000;
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0)
            Xdotool({"mousemove", QString::number(p.x() + 1), QString::number(p.y())});
        Xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        QElapsedTimer thisAttempt;
        thisAttempt.start();
        const int left = std::max(0, kGuardMs - int(waited.elapsed()));
        const ReadOut seen = WaitFor(
            what,
            [&](const ReadOut &r) {
                return r.Mouse() == p || settled(r) ||
                       (thisAttempt.elapsed() > kAttemptMs && left > kAttemptMs);
            },
            left);
        if (seen.Mouse() == p || settled(seen))
            return seen;
    }
}

void VelkastScenario::Press(int button)
{
    const int64_t before = Current().Presses();
    Xdotool({"mousedown", QString::number(button)});
    WaitFor("the press", [before](const ReadOut &r) { return r.Presses() > before; });
}

void VelkastScenario::Release(int button)
{
    const int64_t before = Current().Releases();
    Xdotool({"mouseup", QString::number(button)});
    WaitFor("the release", [before](const ReadOut &r) { return r.Releases() > before; });
}

void VelkastScenario::Click(QPoint p, int button)
{
    MoveTo(p);
    const ReadOut before = Current();
    // One xdotool run: the release follows the press at once.
    Xdotool({"mousedown", QString::number(button), "mouseup", QString::number(button)});
    WaitFor("the click at " + std::to_string(p.x()) + "," + std::to_string(p.y()),
            [&before](const ReadOut &r) {
                return r.Presses() > before.Presses() && r.Releases() > before.Releases();
            });
}

ReadOut VelkastScenario::ClickOpeningDialog(QPoint p, int button, const QString &text)
{
    MoveTo(p);
    Xdotool({"mousedown", QString::number(button), "mouseup", QString::number(button)});
    return WaitForDialog(text);
}

ReadOut VelkastScenario::DoubleClickOpeningDialog(QPoint p, const QString &text)
{
    MoveTo(p);
    // In one xdotool run, as DoubleClick sends it.
    Xdotool({"mousedown", "1", "mouseup", "1", "mousedown", "1", "mouseup", "1"});
    return WaitForDialog(text);
}

void VelkastScenario::DoubleClick(QPoint p)
{
    MoveTo(p);
    const ReadOut before = Current();
    // Both clicks in one xdotool run with no pause between them: the X
    // server stamps each event as it takes it, and a pause that a loaded
    // machine stretches past the double-click interval (400 ms) makes two
    // single clicks of it.
    Xdotool({"mousedown", "1", "mouseup", "1", "mousedown", "1", "mouseup", "1"});
    const ReadOut after = WaitFor("the double click", [&before](const ReadOut &r) {
        return r.Presses() >= before.Presses() + 2 && r.Releases() >= before.Releases() + 2;
    });
    if (after.DoubleClicks() == before.DoubleClicks())
        Fail("the double click at " + std::to_string(p.x()) + "," + std::to_string(p.y()) +
             " came as two single clicks");
}

void VelkastScenario::Drag(QPoint from, QPoint to, int button)
{
    MoveTo(from);
    Press(button);
    // Through points between, as a hand moves, each seen by the program.
    constexpr int kSteps = 6;
    for (int i = 1; i <= kSteps; ++i)
        MoveTo(from + (to - from) * i / kSteps);
    Release(button);
}

void VelkastScenario::DragAndDrop(QPoint from, QPoint to)
{
    MoveTo(from);
    const int64_t dropsBefore = Current().Drops();
    Press(1);
    // The drag takes the pointer from the press on: each move is seen as
    // the drag's move over the program's window, and the release as its
    // drop.
    constexpr int kSteps = 6;
    for (int i = 1; i <= kSteps; ++i) {
        const QPoint p = from + (to - from) * i / kSteps;
        const int64_t moves = Current().DragMoves();
        Xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        WaitFor("the drag at " + std::to_string(p.x()) + "," + std::to_string(p.y()),
                [&](const ReadOut &r) { return r.DragMoves() > moves && r.Mouse() == p; });
    }
    Xdotool({"mouseup", "1"});
    WaitFor("the drop", [dropsBefore](const ReadOut &r) { return r.Drops() > dropsBefore; });
}

void VelkastScenario::Wheel(QPoint at, int clicks)
{
    MoveTo(at);
    const int64_t before = Current().Wheels();
    const int button = clicks > 0 ? 4 : 5;
    const int count = std::abs(clicks);
    Xdotool({"click", "--repeat", QString::number(count), "--delay", "1", QString::number(button)});
    WaitFor("the wheel", [before, count](const ReadOut &r) { return r.Wheels() >= before + count; });
}

void VelkastScenario::Key(const QString &keys)
{
    KeysToTheProgram();
    const int64_t before = Current().Keys();
    const qsizetype count = keys.split(' ', Qt::SkipEmptyParts).size();
    QStringList arguments{"key"};
    arguments += keys.split(' ', Qt::SkipEmptyParts);
    // Sent once: the X server hands them to the window that has the
    // keyboard, which takes them (see KeysToTheProgram).
    Xdotool(arguments);
    WaitFor("the keys " + keys.toStdString(), [&](const ReadOut &r) {
        return r.Keys() >= before + count; // modifiers are keys of their own, so at least
    });
}

void VelkastScenario::KeysToTheProgram()
{
    // The X server sends keys to the window with the keyboard focus, which
    // the program takes as given; one that reaches a window a modal dialog
    // blocks is dropped there, and one sent while the focus is with no
    // window of the program (a window just gone) is lost. So keys wait
    // until the focus is with the modal dialog that shows (a dialog just
    // shown gets it from the window manager a moment later), else with one
    // of the program's windows. The focus change then reaches the program
    // before the keys, on the same connection.
    for (;;) {
        const ReadOut r = WaitFor("a modal dialog shown or none", [](const ReadOut &r) {
            return r.Line("modal").isEmpty() || r.Line("modal").value(1).toULongLong() != 0;
        });
        if (const quint64 modal = r.Line("modal").value(1).toULongLong(); modal != 0) {
            KeyboardToDialog("the modal " + r.Line("modal").value(0).toStdString(),
                             [modal](const ReadOut &o) -> std::optional<ReadOut::Dialog> {
                                 for (const ReadOut::Dialog &d : o.Dialogs())
                                     if (d.window == modal)
                                         return d;
                                 return std::nullopt;
                             });
            return;
        }
        const ReadOut free = WaitFor("the keyboard with a window of the program", [this](const ReadOut &o) {
            if (!o.Line("modal").isEmpty())
                return true;
            const quint64 focus = XFocus();
            const std::vector<ReadOut::Dialog> dialogs = o.Dialogs();
            return focus != 0 &&
                   (focus == o.Line("window").value(4).toULongLong() ||
                    std::any_of(dialogs.begin(), dialogs.end(),
                                [focus](const ReadOut::Dialog &d) { return d.window == focus; }));
        });
        // A modal dialog that showed meanwhile takes them instead.
        if (free.Line("modal").isEmpty())
            return;
    }
}

void VelkastScenario::Type(const QString &text)
{
    KeysToTheProgram();
    const int64_t before = Current().Keys();
    Xdotool({"type", "--delay", "1", text});
    WaitFor("the typed text", [before, &text](const ReadOut &r) { return r.Keys() >= before + text.size(); });
}

ReadOut VelkastScenario::ClickButton(const QString &hint)
{
    const ReadOut r =
        WaitFor("the button " + hint.toStdString() + " with the window free", [&hint](const ReadOut &r) {
            const auto button = r.Button(hint);
            return button && button->enabled && !r.Busy();
        });
    Click(r.Button(hint)->rect.center());
    return r;
}

void VelkastScenario::ChooseTool(const QString &hint)
{
    const ReadOut r = ClickButton(hint);
    const int64_t done = r.CommandsDone();
    const int id = r.Button(hint)->id;
    WaitFor("the command of " + hint.toStdString() + " run",
            [done, id](const ReadOut &r) { return r.CommandsDone() > done && r.LastCommand() == id; });
}

ReadOut VelkastScenario::OpenMenu(const QString &menu)
{
    // A menu that is still closing can take the click for itself (a press on
    // an open menu's title closes it). The program counts the click all the
    // same, so a click whose release arrived without an open menu is given
    // again.
    for (int attempt = 1;; ++attempt) {
        const ReadOut r = WaitFor("the menu " + menu.toStdString(), [&menu](const ReadOut &r) {
            const auto m = r.Menu(menu);
            return m && m->enabled;
        });
        const int64_t releases = r.Releases();
        Click(r.Menu(menu)->rect.center());
        const ReadOut after =
            WaitFor("the menu " + menu.toStdString() + " open", [releases](const ReadOut &r) {
                return !r.Lines("item").empty() || r.Releases() > releases;
            });
        if (!after.Lines("item").empty() || attempt == 3)
            break;
    }
    // Its items are listed from the show on; its window maps a moment later.
    return WaitFor("the menu " + menu.toStdString() + " shown", [&menu](const ReadOut &r) {
        const auto popup = r.ActivePopup();
        return popup && popup->menu == menu && popup->exposed;
    });
}

void VelkastScenario::ClickItem(const QString &text)
{
    const ReadOut shown =
        WaitFor("the item " + text.toStdString() + " in a menu shown", [&text](const ReadOut &r) {
            const auto item = r.Item(text);
            const auto popup = item ? r.PopupAt(item->rect.center()) : std::nullopt;
            return popup && popup->exposed;
        });
    const ReadOut::Control item = *shown.Item(text);
    // A menu highlights the item under the pointer as the pointer moves
    // over it, and triggers an item on a release over the item it
    // highlights. A pointer that was there before the menu showed made no
    // move for it: the pointer then goes a pixel aside and back, each move
    // seen, until the item shows highlighted.
    const QPoint at = item.rect.center();
    constexpr int kMoves = 20;
    QPoint p = at;
    for (int move = 0;; ++move) {
        p = move % 2 == 0 ? at : at + QPoint(1, 0);
        MoveTo(p);
        const ReadOut seen = WaitFor("the pointer on the item " + text.toStdString(),
                                     [p](const ReadOut &r) { return r.Mouse() == p; });
        const auto popup = seen.PopupAt(p);
        if (popup && popup->highlighted == item.text)
            break;
        if (move == kMoves) {
            Fail("the item " + text.toStdString() + " was not highlighted under the pointer\n" +
                 seen.Text().toStdString());
            return;
        }
    }
    const bool expected = DialogsExpected;
    DialogsExpected = true;
    Click(p);
    DialogsExpected = expected;
}

void VelkastScenario::TypeInto(QPoint edit, const QString &text)
{
    Click(edit);
    Key("ctrl+a");
    Type(text);
    WaitFor("\"" + text.toStdString() + "\" typed",
            [&text](const ReadOut &r) { return r.FocusText() == text; });
}

void VelkastScenario::ExpectUndo(const QString &caption) { ExpectEditItem("Undo " + caption); }

void VelkastScenario::ExpectRedo(const QString &caption) { ExpectEditItem("Redo " + caption); }

void VelkastScenario::ExpectEditItem(const QString &text)
{
    // The step may end after the gesture's last event: the open menu shows
    // its caption once it has.
    OpenMenu("Edit");
    WaitFor("the Edit menu offering " + text.toStdString(), [&text](const ReadOut &r) {
        const auto item = r.Item(text);
        return item && item->enabled;
    });
    Key("Escape");
    WaitFor("the menu closed", [](const ReadOut &r) { return r.Lines("item").empty(); });
}

void VelkastScenario::Deselect()
{
    ClickButton("Deselect tool and objects");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
}

void VelkastScenario::HoldKey(const QString &key)
{
    KeysToTheProgram();
    const int64_t before = Current().Keys();
    Xdotool({"keydown", key});
    WaitFor(key.toStdString() + " pressed", [before](const ReadOut &r) { return r.Keys() > before; });
}

// The release reaches the program before any later pointer move, whose
// arrival the scenario waits for.
void VelkastScenario::LetKeyGo(const QString &key) { Xdotool({"keyup", key}); }

void VelkastScenario::ChooseMenu(const QString &menu, const QString &item)
{
    const ReadOut open = OpenMenu(menu);
    const auto entry = open.Item(item);
    ASSERT_TRUE(entry) << "no item \"" << item.toStdString() << "\" in the menu " << menu.toStdString()
                       << "\n"
                       << open.Text().toStdString();
    ASSERT_TRUE(entry->enabled) << "the item \"" << item.toStdString() << "\" is disabled";
    // An item may open a box before its click or the closed menu is seen;
    // whether that box was expected is for the scenario's next wait to judge.
    ClickItem(item);
    const bool expected = DialogsExpected;
    DialogsExpected = true;
    WaitFor("the menu closed", [](const ReadOut &r) { return r.Lines("item").empty(); });
    DialogsExpected = expected;
}

QPoint VelkastScenario::MapPoint(int dx, int dy) const { return Current().Map().topLeft() + QPoint(dx, dy); }

void VelkastScenario::DrawFigure(const QString &toolHint, const std::vector<QPoint> &points)
{
    ChooseTool(toolHint);
    // A selection of one shown before the figure, the last figure's say,
    // looks the same in the status: the window must have shown a change
    // since, with the commands' states that follow it.
    const int64_t shown = Current().SelectionsShown();
    for (size_t i = 0; i + 1 < points.size(); ++i)
        Click(points[i]);
    DoubleClick(points.back());
    WaitFor("the new figure selected",
            [shown](const ReadOut &r) { return r.SelectionsShown() > shown && r.Status(1).endsWith("(1)"); });
}

double VelkastScenario::DrawSpreadFigures()
{
    DrawFigure("Draw a polyline", {MapPoint(150, 120), MapPoint(350, 300), MapPoint(300, 700)});
    DrawFigure("Draw a polygon",
               {MapPoint(500, 60), MapPoint(700, 60), MapPoint(700, 260), MapPoint(500, 260)});
    Key("Escape"); // nothing selected: the layer's own colours show
    const QRect map = Current().Map();
    const QImage drawn = WaitForScreen("drawn", "both figures", [&](const QImage &shot) {
        const QRect d = DrawnBounds(shot, map);
        return d.width() > 500 && d.height() > 600;
    });
    const QRect bounds = DrawnBounds(drawn, map);
    return double(bounds.width()) / bounds.height();
}

void VelkastScenario::ChooseLegendLayers(int count)
{
    ClickButton("Add a Layer Legend");
    const ReadOut tab = WaitFor(
        "the Legend tab", [](const ReadOut &r) { return r.Button("Remove Legend from map").has_value(); });
    // The layer list fills the tab's top, 20 pixels down; its panel of
    // buttons lies 528 pixels down the tab (editor/tools/legend_tool.cpp).
    const QRect removeButton = tab.Button("Remove Legend from map")->rect;
    const int tabTop = removeButton.top() - 12 - 528;
    Click(QPoint(removeButton.left() + 20, tabTop + 20 + 10));
    WaitFor("the first layer chosen",
            [](const ReadOut &r) { return r.Button("Draw Legend block")->enabled; });
    for (int k = 0; k < count; ++k) {
        const int64_t keys = Current().Keys();
        Key(k == 0 ? "Down" : "shift+Down");
        WaitFor("the key taken", [keys](const ReadOut &r) { return r.Keys() > keys; });
    }
}

// File, the submenu and its item, which must be enabled; the dialogs that
// follow are expected.
void VelkastScenario::ChooseFileSubmenuItem(const QString &submenu, const QString &item)
{
    OpenMenu("File");
    ClickItem(submenu);
    const ReadOut items = WaitFor("the " + submenu.toStdString() + " submenu",
                                  [&item](const ReadOut &r) { return r.Item(item).has_value(); });
    ASSERT_TRUE(items.Item(item)->enabled) << item.toStdString();
    DialogsExpected = true;
    ClickItem(item);
}

void VelkastScenario::ChooseImport(const QString &item, const QString &file)
{
    ChooseFileSubmenuItem("Import", item);
    TypeIntoFileDialog("File &name", file);
}

void VelkastScenario::ChooseExport(const QString &item, const QString &file)
{
    ChooseFileSubmenuItem("Export", item);
    // The export's file dialog lies inside a window of its own, whose name
    // box has the keyboard.
    WaitForDialog("File &name");
    WaitFor("the export's name box",
            [](const ReadOut &r) { return r.Line("focus").value(0) == "QLineEdit"; });
    Type(file);
    WaitFor("the name typed", [&file](const ReadOut &r) { return r.FocusText() == file; });
    Key("Return");
}

QString VelkastScenario::StandInOpener(int exitCode)
{
    const QString bin = Dir() + "/bin", opened = Dir() + "/opened.txt";
    QDir().mkpath(bin);
    QFile opener(bin + "/xdg-open");
    EXPECT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(QString("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\nexit %2\n")
                     .arg(opened)
                     .arg(exitCode)
                     .toUtf8());
    opener.close();
    EXPECT_TRUE(opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner));
    ExtraEnvironment.insert("PATH", bin + ":" + qEnvironmentVariable("PATH"));
    return opened;
}

std::vector<ReadOut::Control> VelkastScenario::MainToolBar(const ReadOut &r)
{
    std::vector<ReadOut::Control> all;
    const int mapTop = r.Map().isEmpty() ? r.Window().bottom() : r.Map().top();
    for (const QStringList &b : r.Lines("button")) {
        ReadOut::Control c;
        c.id = b.value(0).toInt();
        c.text = b.value(1);
        c.rect = QRect(b.value(2).toInt(), b.value(3).toInt(), b.value(4).toInt(), b.value(5).toInt());
        c.enabled = b.value(6) == "1";
        c.checked = b.value(7) == "1";
        if (c.rect.bottom() < mapTop && r.Window().contains(c.rect.center()))
            all.push_back(c);
    }
    if (all.empty())
        return all;
    const int top = std::min_element(all.begin(), all.end(), [](const auto &a, const auto &b) {
                        return a.rect.top() < b.rect.top();
                    })->rect.top();
    std::vector<ReadOut::Control> bar;
    std::copy_if(all.begin(), all.end(), std::back_inserter(bar),
                 [top](const ReadOut::Control &c) { return c.rect.top() == top; });
    std::sort(bar.begin(), bar.end(),
              [](const auto &a, const auto &b) { return a.rect.left() < b.rect.left(); });
    return bar;
}

ReadOut VelkastScenario::DrawFirstTitleBoxTemplate()
{
    ClickButton("Add a Title Box");
    const ReadOut tab = WaitFor("the Title Box tab", [](const ReadOut &r) {
        return r.Button("Draw Title Box at bottom right page corner").has_value() &&
               r.Button("Remove Title Box template from list").has_value();
    });
    // The template list ends 8 pixels above its Delete button and is 136
    // high (editor/tools/title_box_tool.cpp).
    const QRect remove = tab.Button("Remove Title Box template from list")->rect;
    Click(QPoint(remove.center().x(), remove.top() - 8 - 136 + 10));
    WaitFor("a template chosen",
            [](const ReadOut &r) { return r.Button("Draw Title Box at bottom right page corner")->enabled; });
    ClickButton("Draw Title Box at bottom right page corner");
    WaitFor("the box drawn", [](const ReadOut &r) { return r.Button("Remove Title Box")->enabled; });
    // The button is enabled once the box's first object is there; the box
    // is whole when its drawing has closed its undo step.
    ExpectUndo("Title Box");
    return tab;
}

ReadOut VelkastScenario::OpenTransformationDialog()
{
    ChooseMenu("Tools", "Transform");
    WaitFor("the Transform tab",
            [](const ReadOut &r) { return r.Button("Open Transformation").has_value(); });
    DialogsExpected = true;
    ClickButton("Open Transformation");
    return WaitForDialog("Transformation");
}

void VelkastScenario::CloseCleaner()
{
    WaitForDialog("Map Cleaner");
    AnswerDialog("Close");
    WaitFor("the import done", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
}

namespace {

QString RunToolIn(const QProcessEnvironment &environment, const QString &program,
                  const QStringList &arguments, int guardMs)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(guardMs)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QString VelkastScenario::RunTool(const QString &program, const QStringList &arguments)
{
    return RunToolIn(QProcessEnvironment::systemEnvironment(), program, arguments, kGuardMs);
}

QString VelkastScenario::RunEngineTool(const QString &program, const QStringList &arguments)
{
    QDir(Dir()).mkpath("writer");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("MAP_REGISTRY_DIR", Dir() + "/writer");
    environment.insert("MAP_PROFILE_DIR", Dir() + "/writer");
    return RunToolIn(environment, program, arguments, kGuardMs);
}

void VelkastScenario::SaveDocument(const QString &file)
{
    const std::optional<FileWritten> before = WrittenStamp(file);
    ChooseMenu("File", "Save");
    WaitUntil("the document saved", [&] {
        const std::optional<FileWritten> now = WrittenStamp(file);
        return now && now->size > 0 && now != before;
    });
}

void VelkastScenario::PrintWith(const std::function<void()> &start, const QString &pdf)
{
    start();
    DialogsExpected = true;
    WaitForDialog("Print");
    AnswerDialog("OK");
    WaitUntil("the page printed",
              [&] { return QFileInfo(pdf).size() > 0 && Current().Dialogs().empty() && !Current().Busy(); });
    DialogsExpected = false;
}

// --- Waiting -------------------------------------------------------------------

ReadOut VelkastScenario::Current() const
{
    // The file is replaced whole; a read that meets no file (between the
    // program's writes, or before its first) gives an invalid snapshot.
    QFile file(readout_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ReadOut(file.readAll());
}

std::string VelkastScenario::ProgramThreads() const
{
    // Whether the program was stuck or idle when the wait gave up: where
    // each of its threads stood, when gdb is at hand.
    const QString gdb = QStandardPaths::findExecutable("gdb");
    if (gdb.isEmpty() || velkast_.state() != QProcess::Running)
        return {};
    QProcess stacks;
    stacks.start(
        gdb, {"-p", QString::number(velkast_.processId()), "-batch", "-nx", "-ex", "thread apply all bt 30"});
    if (!stacks.waitForFinished(120000)) {
        stacks.kill();
        stacks.waitForFinished();
    }
    return "\n--- Velkast's threads when the wait gave up ---\n" +
           stacks.readAllStandardOutput().toStdString();
}

std::string VelkastScenario::XState() const
{
    // Where the X server sends keys and what lies under the pointer, as the
    // server has it: an input the program never counted went elsewhere.
    std::string state = "\n--- the X server's view ---\n";
    const QList<QStringList> asks = {
        {"getwindowfocus", "getwindowname"}, {"getactivewindow", "getwindowname"}, {"getmouselocation"}};
    for (const QStringList &ask : asks) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment_);
        xdotool.start("xdotool", ask);
        if (!xdotool.waitForFinished(60000))
            xdotool.kill();
        state += ask.join(' ').toStdString() + ": " +
                 xdotool.readAllStandardOutput().trimmed().toStdString() + " " +
                 xdotool.readAllStandardError().trimmed().toStdString() + "\n";
    }
    return state;
}

void VelkastScenario::Fail(const std::string &what)
{
    ADD_FAILURE() << what << "\n(scenario " << Name() << ")";
}

ReadOut VelkastScenario::WaitFor(const std::string &what,
                                 const std::function<bool(const ReadOut &)> &condition, int guardMs)
{
    ReadOut found;
    std::string failure;
    WaitUntil(
        what,
        [&] {
            const ReadOut r = Current();
            if (velkast_.state() == QProcess::NotRunning && !(endExpected_ && r.Valid())) {
                failure = "Velkast has ended (exit code " + std::to_string(velkast_.exitCode()) +
                          (velkast_.exitStatus() == QProcess::CrashExit ? ", crashed)" : ")");
                return true;
            }
            if (!r.Valid())
                return false;
            if (velkast_.state() == QProcess::NotRunning) {
                found = r; // it ended as the scenario asked: its last read-out
                return true;
            }
            if (!DialogsExpected && !r.Dialogs().empty()) {
                const ReadOut::Dialog d = r.Dialogs().front();
                failure = "an unexpected dialog (" + d.className.toStdString() + ") \"" +
                          d.title.toStdString() + "\": " + d.text.toStdString();
                return true;
            }
            if (!condition(r))
                return false;
            found = r;
            return true;
        },
        guardMs);
    if (!failure.empty()) {
        Fail("waiting for " + what + ": " + failure);
        throw std::runtime_error(failure); // the scenario cannot go on
    }
    if (!found.Valid())
        throw std::runtime_error("waiting for " + what);
    return found;
}

bool VelkastScenario::WaitUntil(const std::string &what, const std::function<bool()> &condition, int guardMs)
{
    // The read-out's folder changes with every write of the program; other
    // conditions (the clipboard, a saved file) are looked at again on each
    // change and at least every fifth of a second.
    QFileSystemWatcher watcher({dirPath_, dirPath_ + "/documents"});
    QEventLoop loop;
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(200);
    QElapsedTimer guard;
    guard.start();
    while (!condition()) {
        if (velkast_.state() == QProcess::NotRunning && velkast_.exitStatus() == QProcess::CrashExit) {
            Fail("Velkast crashed while waiting for " + what);
            throw std::runtime_error("crash");
        }
        if (guard.elapsed() > guardMs) {
            Fail("gave up waiting for " + what + " after " + std::to_string(guardMs / 1000) + " s" +
                 ProgramThreads() + XState());
            throw std::runtime_error("waiting for " + what);
        }
        loop.exec();
    }
    return true;
}

ReadOut VelkastScenario::WaitForStatus(int panel, const std::function<bool(const QString &)> &condition)
{
    return WaitFor("status panel " + std::to_string(panel),
                   [panel, &condition](const ReadOut &r) { return condition(r.Status(panel)); });
}

ReadOut VelkastScenario::WaitForDialog(const QString &text)
{
    const bool expected = DialogsExpected;
    DialogsExpected = true;
    const auto shows = [&text](const ReadOut::Dialog &d) {
        // Shown where the window manager put it, so that its buttons'
        // places hold.
        return (d.title.contains(text) || d.text.contains(text)) && d.exposed;
    };
    ReadOut r = WaitFor("a dialog with \"" + text.toStdString() + "\"", [&shows](const ReadOut &r) {
        const std::vector<ReadOut::Dialog> dialogs = r.Dialogs();
        return std::any_of(dialogs.begin(), dialogs.end(), shows);
    });
    // A box also has the keyboard, or a key meant for it reaches the window
    // it blocks and is dropped there.
    for (const ReadOut::Dialog &d : r.Dialogs())
        if (shows(d) && d.className == "QMessageBox")
            r = KeyboardTo(d.className, text);
    DialogsExpected = expected;
    return r;
}

ReadOut VelkastScenario::KeyboardTo(const QString &className, const QString &text)
{
    return KeyboardToDialog("the " + className.toStdString() + " " + text.toStdString(),
                            [&](const ReadOut &r) -> std::optional<ReadOut::Dialog> {
                                for (const ReadOut::Dialog &d : r.Dialogs())
                                    if (d.className == className && d.exposed && d.window != 0 &&
                                        (text.isEmpty() || d.title.contains(text) || d.text.contains(text)))
                                        return d;
                                return std::nullopt;
                            });
}

ReadOut VelkastScenario::KeyboardToDialog(
    const std::string &what, const std::function<std::optional<ReadOut::Dialog>(const ReadOut &)> &target)
{
    const bool expected = DialogsExpected;
    DialogsExpected = true;
    // The window manager focuses the window a click lands on; on a loaded
    // machine it may do so after that click's own effect has shown the
    // dialog and given it the keyboard. The program then asks for the
    // keyboard back for its dialog and calls the dialog active, but the
    // window manager may refuse, and the keys go to the window the dialog
    // blocks, which drops them. So the X server is asked where keys go;
    // when they have gone elsewhere for a while, the dialog is clicked in its
    // margin (a click it takes for nothing), and the window manager focuses
    // it.
    constexpr int kClickAfterMs = 5000;
    for (int clicks = 0;; ++clicks) {
        QElapsedTimer waited;
        waited.start();
        ReadOut found;
        bool focused = false;
        WaitUntil("the keyboard on " + what, [&] {
            const ReadOut r = Current();
            const auto d = r.Valid() ? target(r) : std::nullopt;
            if (!d || !d->exposed || d->window == 0)
                return false;
            found = r;
            focused = XFocus() == d->window;
            return focused || (clicks < 3 && waited.elapsed() > kClickAfterMs);
        });
        if (focused) {
            DialogsExpected = expected;
            return found;
        }
        Click(target(found)->rect.topLeft() + QPoint(2, 2));
    }
}

quint64 VelkastScenario::XFocus() const
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(environment_);
    xdotool.start("xdotool", {"getwindowfocus"});
    if (!xdotool.waitForFinished(60000)) {
        xdotool.kill();
        xdotool.waitForFinished();
        return 0;
    }
    return xdotool.readAllStandardOutput().trimmed().toULongLong();
}

void VelkastScenario::TypeIntoFileDialog(const QString &text, const QString &fileName)
{
    const bool expected = DialogsExpected;
    WaitForDialog(text);
    KeyboardTo("QFileDialog", text);
    DialogsExpected = expected;
    // Keys of their own (Shift) count too, so the count may be reached
    // before the last letters: the name in the box says all have come.
    // When the dialog's listing of the folder arrives after the typing, the
    // dialog selects the file it names there and puts that file's bare name
    // in the box instead; Return then opens the same file.
    const QString bareName = QFileInfo(fileName).fileName();
    const auto named = [&fileName, &bareName](const ReadOut &r) {
        const QString text = r.FocusText();
        return text == fileName || (text == bareName && fileName.endsWith('/' + bareName));
    };
    // The dialog's completion list, opened while the name was typed, takes
    // a Return for itself and closes: once the program has the key and the
    // file dialog still shows, the Return is given again. A listing that
    // arrived while the name was half typed can leave a folder of the same
    // beginning selected ("ngc" for "ngc.zip"); Return then opens that
    // folder and empties the box, so the name is typed again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!named(Current())) {
            if (attempt > 0)
                Key("ctrl+a");
            // Letters beyond ASCII have no key on the test display's
            // keyboard: such a name is pasted, as a user may paste it.
            if (std::all_of(fileName.begin(), fileName.end(), [](QChar c) { return c.unicode() < 0x80; })) {
                Type(fileName);
            } else {
                SetClipboardText(fileName.toUtf8());
                Key("ctrl+v");
            }
            WaitFor("the name in the file dialog", named);
        }
        const int64_t keys = Current().Keys();
        Key("Return");
        const ReadOut after =
            WaitFor("the Return received", [keys](const ReadOut &r) { return r.Keys() > keys; });
        // Anything else shown (a question about the file) is the
        // scenario's to answer.
        const std::vector<ReadOut::Dialog> shown = after.Dialogs();
        if (shown.size() != 1 || shown[0].className != "QFileDialog")
            return;
    }
}

void VelkastScenario::AnswerDialog(const QString &buttonText)
{
    const bool expected = DialogsExpected;
    DialogsExpected = true;
    const ReadOut r =
        WaitFor("the dialog button " + buttonText.toStdString(),
                [&buttonText](const ReadOut &r) { return r.DialogButton(buttonText).has_value(); });
    // The windows as they were: answered, one goes (another may follow).
    const auto shown = [](const ReadOut &r) {
        QStringList texts;
        for (const ReadOut::Dialog &d : r.Dialogs())
            texts << d.className + d.title + d.text;
        return texts;
    };
    const QStringList before = shown(r);
    // The window manager may still move a dialog it has shown (a dialog
    // that resizes itself once up, say): the pointer goes to the button
    // again wherever the program says the button now is.
    QRect target = r.DialogButton(buttonText)->rect;
    while (Current().Mouse() != target.center()) {
        const ReadOut seen = PointerTo("the pointer on the dialog button " + buttonText.toStdString(),
                                       target.center(), [&](const ReadOut &o) {
                                           const auto b = o.DialogButton(buttonText);
                                           return !b || b->rect != target;
                                       });
        const auto b = seen.DialogButton(buttonText);
        if (!b) {
            Fail("the dialog button " + buttonText.toStdString() + " went before it was pressed");
            throw std::runtime_error("the dialog button went");
        }
        target = b->rect;
    }
    Click(target.center());
    WaitUntil("the dialog answered", [&] {
        if (velkast_.state() == QProcess::NotRunning)
            return true;
        const ReadOut now = Current();
        return now.Valid() && shown(now) != before;
    });
    DialogsExpected = expected;
}

// --- Checks from outside -------------------------------------------------------

QImage VelkastScenario::Screenshot(const QString &name)
{
    // Shot into the scenario's own folder and read back from there, then
    // kept under the build folder for a person to look at: runs of one
    // scenario at once share that kept name.
    const QString base = QString::fromStdString(Name()) + "-" + name + ".png";
    const QString own = Dir() + "/" + base;
    QFile::remove(own);
    const QImage image = display_.Screenshot(own);
    EXPECT_FALSE(image.isNull()) << "no screenshot " << own.toStdString();
    QDir().mkpath(ScreensFolder());
    const QString kept = ScreensFolder() + "/" + base;
    QFile::remove(kept);
    QFile::copy(own, kept);
    ++shots_;
    return image;
}

QImage VelkastScenario::WaitForScreen(const QString &name, const std::string &what,
                                      const std::function<bool(const QImage &)> &condition)
{
    QImage shot;
    WaitUntil(what + " on the screen", [&] {
        shot = Screenshot(name);
        return !shot.isNull() && condition(shot);
    });
    return shot;
}

VelkastScenario::FramedView VelkastScenario::WaitForFramedFill(QSize extent, int minSide)
{
    const QRect area = Current().Map().adjusted(2, 2, -16, -16);
    FramedView view;
    view.extent = extent;
    view.shot = WaitForScreen("opened", "the framed polygon filled", [&](const QImage &shot) {
        view.fill = BoundsOf(shot, kFill, area);
        view.frame = BoundsOf(shot, kLine, area);
        return view.fill.width() > minSide && view.fill.height() > minSide &&
               view.frame.width() > view.fill.width();
    });
    return view;
}

QPoint VelkastScenario::FramedView::At(int x, int y) const
{
    const QRectF through = QRectF(frame).adjusted(1.5, 1.5, -1.5, -1.5);
    return QPoint(int(std::lround(through.left() + x * through.width() / extent.width())),
                  int(std::lround(through.bottom() - y * through.height() / extent.height())));
}

QImage VelkastScenario::WaitForChangeAround(const QString &name, const std::string &what, QPoint point,
                                            const QImage &before)
{
    const QRect about(point - QPoint(4, 4), point + QPoint(4, 4));
    return WaitForScreen(name, what, [&](const QImage &shot) {
        for (int y = about.top(); y <= about.bottom(); ++y)
            for (int x = about.left(); x <= about.right(); ++x)
                if (shot.pixel(x, y) != before.pixel(x, y))
                    return true;
        return false;
    });
}

QByteArray VelkastScenario::Clipboard(const QString &target) const
{
    QProcess xclip;
    xclip.setProcessEnvironment(environment_);
    xclip.start("xclip", {"-selection", "clipboard", "-o", "-t", target});
    if (!xclip.waitForFinished(60000) || xclip.exitCode() != 0)
        return {};
    return xclip.readAllStandardOutput();
}

QString VelkastScenario::XOutput(const QString &program, const QStringList &arguments) const
{
    QProcess p;
    p.setProcessEnvironment(environment_);
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString VelkastScenario::ShownWindow(const QString &title) const
{
    return XOutput("xdotool",
                   {"search", "--onlyvisible", "--name", "^" + QRegularExpression::escape(title) + "$"})
        .section('\n', 0, 0);
}

QString VelkastScenario::OwnerWindowTitle(const QString &title) const
{
    const QString window = ShownWindow(title);
    if (window.isEmpty())
        return {};
    // "WM_TRANSIENT_FOR(WINDOW): window id # 0x1e00007"
    const QString transient = XOutput("xprop", {"-id", window, "WM_TRANSIENT_FOR"});
    const qsizetype hash = transient.indexOf('#');
    if (hash < 0)
        return {};
    return XOutput("xdotool", {"getwindowname", transient.mid(hash + 1).trimmed()});
}

QRect VelkastScenario::WindowGeometry(const QString &title) const
{
    const QString window = ShownWindow(title);
    if (window.isEmpty())
        return {};
    // "WINDOW=...", "X=...", "Y=...", "WIDTH=...", "HEIGHT=...", "SCREEN=..."
    std::map<QString, int> values;
    for (const QString &line : XOutput("xdotool", {"getwindowgeometry", "--shell", window}).split('\n'))
        values[line.section('=', 0, 0)] = line.section('=', 1).toInt();
    return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

void VelkastScenario::SetClipboardText(const QByteArray &text)
{
    QProcess xclip;
    xclip.setProcessEnvironment(environment_);
    xclip.start("xclip", {"-selection", "clipboard", "-i"});
    xclip.write(text);
    xclip.closeWriteChannel();
    // xclip serves the text from a process of its own once it has read it.
    if (!xclip.waitForFinished(60000) || xclip.exitCode() != 0)
        Fail("xclip could not put the text on the clipboard");
    WaitUntil("the clipboard to hold the text", [&] { return Clipboard("UTF8_STRING") == text; });
}

Document VelkastScenario::ReadDocument(const QString &file) const
{
    Document document;
    QWidget tab;
    TPMap map(&tab);
    if (!map.Open(file.toStdString()))
        return document;
    document.opened = true;
    TMapEnumerator objects(map.Control().MapObjects());
    for (IKrtObject object = objects.Next(); object; object = objects.Next()) {
        const int type = object.ObjectType();
        if (type == otLayer || type == otPage || type == otGroup)
            continue;
        IKrtObject layerObject = map.GetObject(object.hLayer());
        if (!layerObject || map.IsPageOutlineLayer(layerObject) || map.IsPenParkingLayer(layerObject))
            continue;
        DocumentObject entry;
        entry.type = type;
        // Layer names are stored in Windows-1252, as every document text.
        entry.layer = FromWindows1252(map.LayerName(object.hLayer()));
        if (type == otPolyline || type == otPolygon) {
            const IKrtPoints points = object.Poly().Points();
            for (int32_t i = 0; i < points.Count(); ++i) {
                const IKrtPoint p = points.Item(i);
                entry.points.emplace_back(p.x(), p.y());
            }
        }
        const IKrtRect bounds = object.BoundingRectangle();
        if (bounds)
            entry.bounds =
                QRect(QPoint(bounds.left(), bounds.top()), QPoint(bounds.right(), bounds.bottom()));
        document.objects.push_back(entry);
    }
    return document;
}

bool VelkastScenario::ForEachObject(const QString &file,
                                    const std::function<void(TPMap &, const IKrtObject &)> &visit)
{
    QWidget tab;
    TPMap map(&tab);
    if (!map.Open(file.toStdString()))
        return false;
    TMapEnumerator objects(map.Control().MapObjects());
    for (IKrtObject o = objects.Next(); o; o = objects.Next())
        visit(map, o);
    return true;
}

std::string VelkastScenario::SavedDifference(QByteArray a, QByteArray b)
{
    return SavedMapDifference(std::move(a), std::move(b));
}

QByteArray VelkastScenario::FileBytes(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
