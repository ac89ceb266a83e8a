#include "platform/beep.h"

#include "platform/hook_slot.h"

#include <QApplication>

namespace {

HookSlot<BeepSink> &installedSink()
{
    static HookSlot<BeepSink> sink;
    return sink;
}

void defaultBeep(UINT)
{
    // QApplication::beep belongs to the GUI thread's application.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) &&
        QGuiApplication::platformName() != QLatin1String("offscreen"))
        QApplication::beep();
}

} // namespace

BOOL MessageBeep(UINT type)
{
    const BeepSink sink = installedSink().Get();
    // Called outside the lock, so that a sink may beep or swap sinks itself.
    if (sink)
        sink(type);
    else
        defaultBeep(type);
    return TRUE;
}

BeepSink SetBeepSink(BeepSink sink) { return installedSink().Exchange(std::move(sink)); }
