#include "engine/view/dialogs/wizard_place.h"

#include "engine/kernel/settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstring>

namespace {

constexpr char kSubkey[] = "Presentations";

// Stores the watched dialog's rectangle when it is hidden: a dialog that was
// never shown has none of its own and stores nothing.
class WizardRectKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType() && !event->spontaneous()) {
            const QRect g = static_cast<QWidget *>(watched)->geometry();
            if (g.isValid()) {
                const int32_t v[4] = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
                m_RegValueSet(kSubkey, kWizardRectValue, v, DWORD(sizeof v));
            }
        }
        return false;
    }
};

} // namespace

bool WizardRectGet(RECT *rect)
{
    unsigned char bytes[16];
    // A value of another size than 16 bytes is not a rectangle.
    if (m_RegValueGet(kSubkey, kWizardRectValue, bytes, 15, 1) ||
        !m_RegValueGet(kSubkey, kWizardRectValue, bytes, 16, 1))
        return false;
    int32_t v[4];
    std::memcpy(v, bytes, sizeof v);
    if (v[2] <= v[0] || v[3] <= v[1])
        return false;
    if (rect)
        *rect = RECT{v[0], v[1], v[2], v[3]};
    return true;
}

void WizardRectStoreOnClose(QWidget *dialog)
{
    if (dialog)
        dialog->installEventFilter(new WizardRectKeeper(dialog));
}

int WizardWindowPlace(QWidget *dialog)
{
    RECT r;
    if (!dialog || !WizardRectGet(&r))
        return 0;
    const QPoint corner(r.left, r.top);
    // A rectangle stored on another screen setup must not put the dialog
    // out of reach.
    if (!QGuiApplication::screenAt(corner))
        return 0;
    dialog->move(corner);
    return 1;
}
