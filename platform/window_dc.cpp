/*
 * Creates a window's image and context on the first successful GetDC, keeps both in one table
 * keyed by window handle, and hands the same context to later calls. Drawing reaches the image
 * through that context; PaintWindowSurface and GetWindowSurface read it back. The table mutex
 * guards the map, and each surface's own mutex guards its pixels. Code that needs both takes the
 * table mutex first, and new code has to keep that order to avoid a deadlock.
 */
#include "platform/window_dc.h"

#include "platform/dc.h"
#include "platform/font.h"
#include "platform/region.h"
#include "platform/window.h"

#include <QImage>
#include <QPainter>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct Surface {
    // Kept on the heap: the context holds a pointer to the image.
    std::unique_ptr<QImage> image;
    // Guards the pixels against the window's paint while another thread
    // draws; on the heap, as the context points at it.
    std::unique_ptr<std::mutex> pixels = std::make_unique<std::mutex>();
    HDC dc = 0;
};

struct SurfaceTable {
    std::mutex mutex;
    std::unordered_map<HWND, Surface> surfaces;
};

SurfaceTable &table()
{
    static SurfaceTable t;
    return t;
}

// Window ids are never reused, so a surface whose window is gone is freed
// on the next look-up rather than through a hook in the window table.
void dropDeadSurfaces(SurfaceTable &t)
{
    for (auto it = t.surfaces.begin(); it != t.surfaces.end();) {
        if (IsWindow(it->first)) {
            ++it;
            continue;
        }
        // The context goes first, since it points at the image and the mutex that the erase frees.
        DeleteDC(it->second.dc);
        it = t.surfaces.erase(it);
    }
}

void resetSettings(HDC dc)
{
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetROP2(dc, R2_COPYPEN);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    MoveToEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, 0);
}

} // namespace

HDC GetDC(HWND hwnd)
{
    RECT client{};
    if (!GetClientRect(hwnd, &client))
        return 0;
    // In 64 bits, a client area of 65536 by 65536 gives 4294967296 and is refused, where a 32-bit
    // product would wrap to 0. The limit is 268435456 pixels, so 16384 by 16384 still passes.
    const int64_t width = int64_t(client.right) - client.left, height = int64_t(client.bottom) - client.top;
    if (width <= 0 || height <= 0 || width * height > (int64_t(1) << 28))
        return 0;
    SurfaceTable &t = table();
    std::lock_guard lock(t.mutex);
    dropDeadSurfaces(t);
    Surface &s = t.surfaces[hwnd];
    if (!s.image || s.image->width() != width || s.image->height() != height) {
        QImage image(int(width), int(height), QImage::Format_RGB32);
        if (image.isNull())
            return 0;
        // A new QImage has uninitialised pixels. After a size change the window starts from this
        // white image; the old picture is not carried over.
        image.fill(0xFFFFFFFFu);
        if (s.image) {
            // Waits for a thread that is drawing under SurfaceDrawLock, which does not hold the
            // table mutex.
            std::lock_guard pixels(*s.pixels);
            *s.image = std::move(image); // the context keeps pointing at it
        } else {
            s.image = std::make_unique<QImage>(std::move(image));
            s.dc = CreateImageDC(s.image.get());
            if (gdi::DeviceContext *dc = gdi::FindDC(s.dc))
                dc->surfaceLock = s.pixels.get();
        }
    }
    // Successive callers share the context, so whatever the last one selected is undone here.
    resetSettings(s.dc);
    return s.dc;
}

int ReleaseDC(HWND hwnd, HDC dc)
{
    SurfaceTable &t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.surfaces.find(hwnd);
    // An entry whose image could not be made has a context of 0, which must not count as a match.
    return it != t.surfaces.end() && dc != 0 && it->second.dc == dc ? 1 : 0;
}

QImage GetWindowSurface(HWND hwnd)
{
    SurfaceTable &t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.surfaces.find(hwnd);
    if (it == t.surfaces.end() || !it->second.image)
        return QImage();
    std::lock_guard pixels(*it->second.pixels);
    return it->second.image->copy();
}

void PaintWindowSurface(HWND hwnd, QPainter &painter, const QRect &area)
{
    SurfaceTable &t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.surfaces.find(hwnd);
    if (it == t.surfaces.end() || !it->second.image)
        return;
    std::lock_guard pixels(*it->second.pixels);
    painter.drawImage(area.topLeft(), *it->second.image, area);
}

SurfaceDrawLock::SurfaceDrawLock(HDC dc)
{
    // The pointer is kept so that the destructor unlocks the very mutex locked here. That mutex is
    // not recursive: a thread must not hold two of these locks on one window's context.
    if (const gdi::DeviceContext *c = gdi::FindDC(dc))
        lock_ = c->surfaceLock;
    if (lock_)
        lock_->lock();
}

SurfaceDrawLock::~SurfaceDrawLock()
{
    if (lock_)
        lock_->unlock();
}
