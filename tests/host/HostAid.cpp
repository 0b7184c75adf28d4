// Preloaded into a host process (LD_PRELOAD) by the host tests, it hooks in
// when the module creates its application object and reports on standard
// error what a test cannot see from outside:
//
//   "host-aid: application object destroyed"   when the module releases it
//
// and, with NEOGRID_CLOSE_MODAL_AFTER_MS=N, plays the user who closes each
// modal window N ms after it is shown (the host itself is blocked in the
// entry call while the window is open); windows shown without waiting are
// left alone.
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void say(const QByteArray &text)
{
    std::fprintf(stderr, "host-aid: %s\n", text.constData());
    std::fflush(stderr);
}

// A child of the application object: destroyed with it.
class ApplicationWatch : public QObject
{
public:
    using QObject::QObject;
    ~ApplicationWatch() override { say("application object destroyed"); }
};

class ModalCloser : public QObject
{
public:
    ModalCloser(int delay, QObject *parent) : QObject(parent), m_delay(delay) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && w->isModal()) {
                QPointer<QWidget> window(w);
                QTimer::singleShot(m_delay, w, [window] {
                    if (!window || !window->isVisible())
                        return;
                    say("closing \"" + window->windowTitle().toUtf8() + '"');
                    window->close();
                });
            }
        }
        return false;
    }

private:
    int m_delay;
};

void hookIn()
{
    QCoreApplication *app = QCoreApplication::instance();
    new ApplicationWatch(app);
    bool ok = false;
    const int delay = qEnvironmentVariableIntValue("NEOGRID_CLOSE_MODAL_AFTER_MS", &ok);
    if (ok && delay >= 0)
        app->installEventFilter(new ModalCloser(delay, app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(hookIn)
