#include "widgets/KeyDispatch.h"

#include "widgets/ErrorReport.h"
#include "widgets/ServerWait.h"
#include "Process.h"
#include "QtCompat.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QTimerEvent>
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {

const char *const ShortCutTargetProperty = "_neogrid_shortCutTarget";

// The menu of a control opened from the keyboard: at its current cell in a
// list, else in its middle.
void openContextMenu(QWidget *control)
{
    QPoint at = control->rect().center();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(control); view && view->currentIndex().isValid())
        at = view->viewport()->mapTo(control, view->visualRect(view->currentIndex()).center());
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at));
    QCoreApplication::sendEvent(control, &menu);
}

class KeyDispatch final : public QObject
{
public:
    using QObject::QObject;

    void releaseLater()
    {
        if (m_release == 0)
            m_release = startTimer(0);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_release)
            return;
        killTimer(m_release);
        m_release = 0;
        compat::releaseFreedMemory();
    }

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *widget = qobject_cast<QWidget *>(receiver);
        if (widget == nullptr || QApplication::activePopupWidget() != nullptr)
            return false;
        // A key press travels from the focused control up its parents; only
        // its first delivery is dispatched.
        QWidget *focus = QApplication::focusWidget();
        if (focus != nullptr ? widget != focus : !widget->isWindow())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);

        // Shift+F10 opens the focused control's menu, as the menu key does.
        // Windows makes it a context-menu event of its own (Qt never sees
        // the key there); elsewhere it is made here.
        if (key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
            openContextMenu(widget);
            return true;
        }

        const QKeySequence shortCut = shortCutOf(key);
        if (!shortCut.isEmpty()) {
            for (QWidget *w = widget; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
                ShortCutTarget *target = shortCutTargetOf(w);
                if (target != nullptr && target->runShortCut(shortCut))
                    return true;
            }
        }

        if (auto *window = dynamic_cast<KeyPreviewWindow *>(widget->window())) {
            QChar ch = keyCharOf(key);
            if (!ch.isNull()) {
                guarded([&] { window->previewKey(ch); });
                if (ch.isNull())
                    return true;
            }
        }
        return false;
    }

private:
    int m_release = 0;
};

} // namespace

namespace {
QPointer<KeyDispatch> g_dispatch;
} // namespace

void setShortCutTarget(QWidget *control, ShortCutTarget *target)
{
    control->setProperty(ShortCutTargetProperty,
                         target != nullptr ? QVariant::fromValue(static_cast<void *>(target)) : QVariant());
}

ShortCutTarget *shortCutTargetOf(const QWidget *control)
{
    return static_cast<ShortCutTarget *>(control->property(ShortCutTargetProperty).value<void *>());
}

void installKeyDispatch()
{
    // Owned by the application object: a module unloaded and loaded again
    // gets a new application object and installs a new dispatch.
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr || (g_dispatch && g_dispatch->parent() == app))
        return;
    g_dispatch = new KeyDispatch(app);
    app->installEventFilter(g_dispatch);
    installServerWait();
}

void releaseFreedMemoryLater()
{
    if (g_dispatch)
        g_dispatch->releaseLater();
}

void removeKeyDispatch()
{
    // The host's application object outlives the module: its code must not
    // keep calling into an unloaded library.
    delete g_dispatch.data();
    removeServerWait();
}

QKeySequence shortCutOf(const QKeyEvent *event)
{
    int key = event->key();
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control
        || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr)
        return QKeySequence();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return compat::keySequence(mods, Qt::Key(key));
}

QChar keyCharOf(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl+Enter and Alt+Enter give no carriage return in the ERP.
        return mods == Qt::NoModifier ? QChar(13) : QChar();
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Backspace:
        return QChar(8);
    default:
        break;
    }
    const QString text = event->text();
    if (text.isEmpty() || (mods & (Qt::ControlModifier | Qt::AltModifier)))
        return QChar();
    return text.at(0);
}

} // namespace ui
