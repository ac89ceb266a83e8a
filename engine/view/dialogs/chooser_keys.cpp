/*
 * An event filter on a chooser and its child widgets turns plain Enter and Escape presses into two
 * callbacks and swallows them; other events pass on.
 */
#include "engine/view/dialogs/chooser_keys.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

class ChooserKeys : public QObject {
public:
    ChooserKeys(QWidget *chooser, std::function<void()> ok, std::function<void()> cancel)
        : QObject(chooser), ok_(std::move(ok)), cancel_(std::move(cancel))
    {
        chooser->installEventFilter(this);
        // The search is recursive but finds only the controls that exist now, so the chooser must
        // be fully built first.
        for (QWidget *control : chooser->findChildren<QWidget *>())
            control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The Enter key of the number pad carries the keypad modifier, which must not count as
        // one.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
            cancel_();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            ok_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> ok_, cancel_;
};

} // namespace

void TakeChooserKeys(QWidget *chooser, std::function<void()> ok, std::function<void()> cancel)
{
    // The chooser is the filter's QObject parent and deletes it.
    new ChooserKeys(chooser, std::move(ok), std::move(cancel));
}
