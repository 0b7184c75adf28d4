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
public:
    explicit WaitInput(QEventLoop &loop) : m_loop(loop) { QCoreApplication::instance()->installEventFilter(this); }
    bool cancelled() const { return m_cancelled; }

    // Types the keys kept.
    void replay()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        for (const auto &key : m_kept)
            if (QWidget *focus = QApplication::focusWidget())
                QCoreApplication::postEvent(focus, new QKeyEvent(key.type, key.key, key.modifiers, key.text,
                                                                  key.autoRepeat, key.count));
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
    struct Key
    {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
        ushort count;
    };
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
