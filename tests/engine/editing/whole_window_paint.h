// A map window's picture for tests: the display pass over the whole window.
// Qt's headers define words the engine uses as names, so include this after
// the engine's headers.
#pragma once

#include "engine/editing/window_level/map_painting.h"
#include "engine/kernel/window_record.h"
#include "platform/dc.h"

#include <QImage>
#include <gtest/gtest.h>

// The window's display pass over its whole client area of w x h pixels,
// on white (no selection drawn).
inline QImage PaintWholeWindow(_WNDRES &rec, int w, int h)
{
    const RECT client{0, 0, w, h};
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    const HDC dc = CreateImageDC(&image);
    EXPECT_NE(OnDstrPaint(&rec, dc, &client, 0), -1);
    DeleteDC(dc);
    return image;
}
