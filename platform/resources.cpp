/*
 * Resolves a module to its resource folder and turns ids or names found there into strings,
 * bitmaps, menus and cursor or icon handles. String tables, cursors and icons are cached in one
 * static set of tables under one mutex, while bitmaps and menus are built anew for each call.
 * Cursors and icons share one list of records, so the functions that read a handle work on both.
 * The caches are keyed by folder, not by module: two modules with the same folder share entries,
 * and a module given a new folder starts with fresh ones.
 */
#include "platform/resources.h"

#include "platform/gdi_objects.h"
#include "platform/menu.h"
#include "platform/module.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// Holds a cursor or an icon. Either shape is set and image stays null, or the reverse; hotSpot
// stays (0, 0) for icons and system cursors.
struct CursorRecord {
    std::optional<Qt::CursorShape> shape; // a system cursor
    QImage image;
    QPoint hotSpot;
};

// The helpers that take a Tables & do no locking themselves: their caller must hold the mutex.
struct Tables {
    std::recursive_mutex mutex;
    std::map<HINSTANCE, std::string> folders;
    std::map<std::string, std::map<UINT, std::string>> strings;         // by folder
    // Records are only ever appended, so a handle stays valid for the life of the program and 0 is
    // free to mean failure.
    std::vector<CursorRecord> cursors;                                  // handle = index + 1
    // The kind keeps cursor 5 and icon 5 of one folder apart.
    std::map<std::tuple<std::string, char, UINT>, uint32_t> loaded;     // (folder, kind, id)
    std::map<std::pair<std::string, std::string>, uint32_t> namedIcons; // (folder, name)
};

Tables &tables()
{
    static Tables t;
    return t;
}

// Takes the folder from the module's file name: "/opt/x/libfoo.so.1" becomes "libfoo.so.1", then
// "foo.so.1", then "foo", giving ":/resources/foo". The cut is at the first dot, so a version
// suffix goes too. No name gives an empty folder, which the loaders take as nothing to load.
std::string defaultFolder(HINSTANCE module)
{
    char path[4096];
    const DWORD n = GetModuleFileNameA(module, path, sizeof path);
    std::string name(path, n);
    if (const size_t slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.rfind("lib", 0) == 0)
        name.erase(0, 3);
    if (const size_t dot = name.find('.'); dot != std::string::npos)
        name.resize(dot);
    return name.empty() ? std::string() : ":/resources/" + name;
}

// A default is worked out on each call and not stored, so a folder set later still takes effect.
std::string folderOf(Tables &t, HINSTANCE module)
{
    if (auto it = t.folders.find(module); it != t.folders.end())
        return it->second;
    return defaultFolder(module);
}

// Each backslash consumes the character after it, so an escaped backslash followed by n yields a
// backslash and an n, not a line break. Unknown escapes give the character itself, and a lone
// backslash at the end is kept.
QString unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar e = text[++i];
            out += e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e;
        } else {
            out += c;
        }
    }
    return out;
}

// Reads the folder's table on first use. The empty entry is made before the file is opened, so a
// missing file is not tried again. The reference stays good when other folders are added, as map
// nodes do not move.
const std::map<UINT, std::string> &stringTable(Tables &t, const std::string &folder)
{
    auto [it, fresh] = t.strings.try_emplace(folder);
    if (!fresh)
        return it->second;
    QFile file(QString::fromStdString(folder + "/strings.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return it->second;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).remove(u'\r');
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        bool ok = false;
        const uint id = line.left(tab).trimmed().toUInt(&ok);
        if (tab < 0 || !ok)
            continue;
        // The first line with an id wins over later duplicates. Text is stored as Windows-1252,
        // one byte a character, so LoadStringA can cut it at any byte.
        it->second.try_emplace(UINT(id), ToWindows1252(unescape(line.mid(tab + 1))));
    }
    return it->second;
}

// The order of exts is the order of preference; a file that is missing or cannot be decoded passes
// the turn to the next.
QImage loadImage(const std::string &folder, const std::string &stem, std::initializer_list<const char *> exts)
{
    for (const char *ext : exts) {
        QImage image(QString::fromStdString(folder + "/" + stem + "." + ext));
        if (!image.isNull())
            return image;
    }
    return {};
}

std::optional<QPoint> hotSpotOf(const std::string &folder, UINT id)
{
    QFile file(QString::fromStdString(folder + "/cursors/hotspots.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split('\t');
        if (f.size() == 3 && f[0].toUInt() == id && !f[0].isEmpty())
            return QPoint(f[1].toInt(), f[2].toInt());
    }
    return std::nullopt;
}

// No value also tells loadShared that the id is not a system cursor.
std::optional<Qt::CursorShape> systemCursor(UINT id)
{
    static constexpr std::pair<UINT, Qt::CursorShape> kShapes[] = {
        {IDC_ARROW, Qt::ArrowCursor},        {IDC_IBEAM, Qt::IBeamCursor},
        {IDC_WAIT, Qt::WaitCursor},          {IDC_CROSS, Qt::CrossCursor},
        {IDC_UPARROW, Qt::UpArrowCursor},    {IDC_SIZENWSE, Qt::SizeFDiagCursor},
        {IDC_SIZENESW, Qt::SizeBDiagCursor}, {IDC_SIZEWE, Qt::SizeHorCursor},
        {IDC_SIZENS, Qt::SizeVerCursor},     {IDC_SIZEALL, Qt::SizeAllCursor},
        {IDC_NO, Qt::ForbiddenCursor},       {IDC_HAND, Qt::PointingHandCursor},
        {IDC_APPSTARTING, Qt::BusyCursor}};
    for (const auto &[cursor, shape] : kShapes)
        if (cursor == id)
            return shape;
    return std::nullopt;
}

uint32_t addCursor(Tables &t, CursorRecord record)
{
    t.cursors.push_back(std::move(record));
    return uint32_t(t.cursors.size());
}

// The pointer is into a vector that addCursor may reallocate, so use it only while the lock is
// held.
const CursorRecord *findCursor(Tables &t, uint32_t handle)
{
    return handle >= 1 && handle <= t.cursors.size() ? &t.cursors[handle - 1] : nullptr;
}

// Loads a cursor ('C') or icon ('I') once per folder and id.
uint32_t loadShared(HINSTANCE module, UINT id, char kind)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    // "<system>" stands in for a folder in the cache key. Instance 0 with any other id goes
    // through folderOf like an ordinary module.
    const std::string folder =
        module == 0 && (kind == 'C' ? systemCursor(id).has_value() : id == IDI_APPLICATION)
            ? std::string("<system>")
            : folderOf(t, module);
    if (folder.empty())
        return 0;
    const auto key = std::make_tuple(folder, kind, id);
    if (auto it = t.loaded.find(key); it != t.loaded.end())
        return it->second;
    CursorRecord record;
    if (folder == "<system>") {
        if (kind == 'C') {
            record.shape = systemCursor(id);
        } else { // the one system icon asked for: a plain square
            record.image = QImage(32, 32, QImage::Format_ARGB32);
            record.image.fill(Qt::darkBlue);
        }
    } else {
        const std::string stem = (kind == 'C' ? "cursors/" : "icons/") + std::to_string(id);
        record.image = loadImage(folder, stem, {"png", "xpm"});
        // A failure is not cached, so the next call looks for the file again.
        if (record.image.isNull())
            return 0;
        // Without a listed hot spot a 32 by 32 cursor gets (16, 16).
        if (kind == 'C')
            record.hotSpot =
                hotSpotOf(folder, id).value_or(QPoint(record.image.width() / 2, record.image.height() / 2));
    }
    const uint32_t handle = addCursor(t, std::move(record));
    t.loaded.emplace(key, handle);
    return handle;
}

} // namespace

// Handles already given out keep their old images. An empty folder does not bring the default
// back: it leaves the module with no resources of its own.
void SetModuleResourceFolder(HINSTANCE module, const std::string &folder)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    t.folders[module] = folder;
}

std::string ModuleResourceFolder(HINSTANCE module)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    return folderOf(t, module);
}

int LoadStringA(HINSTANCE module, UINT id, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Set first, so that every failure below leaves an empty text.
    buffer[0] = 0;
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    const std::string folder = folderOf(t, module);
    if (folder.empty())
        return 0;
    const auto &table = stringTable(t, folder);
    auto it = table.find(id);
    if (it == table.end())
        return 0;
    // With size 5, "Layers" is copied as "Laye" and 4 is returned; size 1 copies nothing.
    const size_t n = std::min(it->second.size(), size_t(size - 1));
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = 0;
    return int(n);
}

HCURSOR LoadCursorA(HINSTANCE module, UINT id) { return loadShared(module, id, 'C'); }

HICON LoadIconA(HINSTANCE module, UINT id) { return loadShared(module, id, 'I'); }

// The name becomes part of a path, so one with a slash or backslash is refused. Named icons have
// their own cache: the name "5" and the id 5 read the same file but get different handles.
HICON LoadIconA(HINSTANCE module, const char *name)
{
    if (!name || !*name || std::strpbrk(name, "/\\"))
        return 0;
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    const std::string folder = folderOf(t, module);
    if (folder.empty())
        return 0;
    const auto key = std::make_pair(folder, std::string(name));
    if (auto it = t.namedIcons.find(key); it != t.namedIcons.end())
        return it->second;
    CursorRecord record;
    record.image = loadImage(folder, std::string("icons/") + name, {"png", "xpm"});
    if (record.image.isNull())
        return 0;
    const uint32_t handle = addCursor(t, std::move(record));
    t.namedIcons.emplace(key, handle);
    return handle;
}

HBITMAP LoadBitmapA(HINSTANCE module, const char *name)
{
    if (!name || !*name || std::strpbrk(name, "/\\"))
        return 0;
    const std::string folder = ModuleResourceFolder(module);
    if (folder.empty())
        return 0;
    const QImage image = loadImage(folder, std::string("bitmaps/") + name, {"png", "xpm", "bmp"});
    if (image.isNull())
        return 0;
    const HBITMAP bitmap = CreateBitmapOfSize(image.width(), image.height());
    auto *record = gdi::FindAs<gdi::Bitmap>(bitmap, gdi::Kind::Bitmap);
    if (!record)
        return 0;
    // The pixels are converted to the format the new bitmap already has, so the record keeps the
    // format CreateBitmapOfSize chose.
    record->image = image.convertToFormat(record->image.format());
    return bitmap;
}

Qt::CursorShape CursorShapeOf(HCURSOR cursor)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    const CursorRecord *r = findCursor(t, cursor);
    if (!r)
        return Qt::ArrowCursor;
    return r->shape ? *r->shape : Qt::BitmapCursor;
}

QImage CursorImage(HCURSOR cursor)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    const CursorRecord *r = findCursor(t, cursor);
    return r ? r->image : QImage();
}

QPoint CursorHotSpot(HCURSOR cursor)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    const CursorRecord *r = findCursor(t, cursor);
    return r ? r->hotSpot : QPoint();
}

// The shape decides first, because a system cursor has no image to build a pixmap from. The
// separate locked calls agree with each other since a record does not change once added.
QCursor CursorFromHandle(HCURSOR cursor)
{
    const Qt::CursorShape shape = CursorShapeOf(cursor);
    if (shape != Qt::BitmapCursor)
        return QCursor(shape);
    const QPoint hot = CursorHotSpot(cursor);
    return QCursor(QPixmap::fromImage(CursorImage(cursor)), hot.x(), hot.y());
}

QImage IconImage(HICON icon) { return CursorImage(icon); }

// Builds the menu with a stack of open menus, new items going to the one on top: POPUP pushes, END
// pops. The result is all or nothing, so one bad line discards the whole menu, while a file with
// no items gives an empty menu and not 0.
HMENU LoadMenuA(HINSTANCE module, UINT id)
{
    const std::string folder = ModuleResourceFolder(module);
    if (folder.empty())
        return 0;
    QFile file(QString::fromStdString(folder + "/menus/" + std::to_string(id) + ".txt"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const HMENU top = CreateMenu();
    std::vector<HMENU> open{top};
    bool sound = true;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).remove(u'\r');
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        const QString head = (tab < 0 ? line : line.left(tab)).trimmed();
        const std::string text = ToWindows1252(unescape(tab < 0 ? QString() : line.mid(tab + 1)));
        bool ok = false;
        const uint command = head.toUInt(&ok);
        // The size test keeps the top menu on the stack, so open.back() is always valid. A surplus
        // END matches no later branch either and ends in the failure case.
        if (head == u"END" && tab < 0 && open.size() > 1) {
            open.pop_back();
        } else if (head == u"-" && tab < 0) {
            AppendMenuA(open.back(), MF_SEPARATOR, 0, nullptr);
        } else if (head == u"POPUP" && tab >= 0) {
            const HMENU sub = CreatePopupMenu();
            // Attached to its parent before it is filled, so the sub-menu is part of the tree
            // under top from the start.
            AppendMenuA(open.back(), MF_POPUP, sub, text.c_str());
            open.push_back(sub);
        } else if (ok && tab >= 0 && command > 0 && command <= 0xFFFF) {
            AppendMenuA(open.back(), MF_STRING, command, text.c_str());
        } else {
            sound = false;
            break;
        }
    }
    // More than one open menu here means a POPUP without its END.
    if (!sound || open.size() != 1) {
        DestroyMenu(top);
        return 0;
    }
    return top;
}
