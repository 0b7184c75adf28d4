#include "widgets/ServerWait.h"

#include "widgets/Cursor.h"

#include "db/BackgroundRead.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QWidget>

#include <vector>

namespace ui {

namespace {

// While a wait lasts, nothing else starts: a click is dropped, a key is kept
// and typed once the wait is over (into the control that has the focus
// then), and Esc gives up waiting, dropping the keys kept.
class WaitInput final : public QObject
{
    struct Key
    {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
        ushort count;
    };

public:
    explicit WaitInput(QEventLoop &loop) : m_loop(loop) { QCoreApplication::instance()->installEventFilter(this); }
    bool cancelled() const { return m_cancelled; }

    // Types the keys kept, once the action that waited has gone on and the
    // event loop comes round again: into the control that has the focus
    // then (the field a detail opens in, the word of a search that shows
    // once its list has come).
    void replay()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        if (m_kept.empty())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [kept = std::move(m_kept)] {
                // The window the action that waited shows (a modal one, as a
                // search) may not be active yet: its own focused control.
                QWidget *window = QApplication::activeModalWidget();
                for (const Key &key : kept)
                    if (QWidget *focus = window != nullptr ? window->focusWidget() : QApplication::focusWidget()) {
                        QKeyEvent event(key.type, key.key, key.modifiers, key.text, key.autoRepeat, key.count);
                        QApplication::sendEvent(focus, &event);
                    }
            },
            Qt::QueuedConnection);
        m_kept.clear();
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool escape
                = key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (escape && event->type() == QEvent::KeyPress) {
                m_cancelled = true;
                m_loop.quit();
            } else if (!escape && receiver == QApplication::focusWidget()) {
                // A key reaches the focused control and then its parents:
                // kept once.
                m_kept.push_back({event->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                                  ushort(key->count())});
            }
            return true;
        }
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
            return true;
        case QEvent::Close:
            // The close box waits for the action under way, as the keys do.
            event->ignore();
            return true;
        default:
            return false;
        }
    }

private:
    QEventLoop &m_loop;
    bool m_cancelled = false;
    std::vector<Key> m_kept;
};

bool waitAnswering(db::BackgroundRead &read, const std::function<bool()> &done)
{
    if (done())
        return true;
    const HourglassCursor busy(Qt::BusyCursor);
    QEventLoop loop;
    QObject::connect(&read, &db::BackgroundRead::arrived, &loop, &QEventLoop::quit);
    WaitInput input(loop);
    while (!done() && !input.cancelled())
        loop.exec();
    if (!input.cancelled()) {
        input.replay();
        return true;
    }
    read.cancel();
    return false;
}

} // namespace

void installServerWait()
{
    db::setWaitForServer(waitAnswering);
}

void removeServerWait()
{
    db::setWaitForServer(nullptr);
}

} // namespace ui
