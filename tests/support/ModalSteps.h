#pragma once

#include "db/BackgroundRead.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs `step` inside the next modal run of a window of kind T, once that
// window is the active modal one and nothing waits for the server (a
// screen shows before its lists have come): for windows the code under
// test creates itself (a detail opened by a button, the search dialog). A
// window that never comes within 10 seconds fails the test instead of
// hanging it.
template <class T>
void onModal(std::function<void(T *)> step)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [timer, poll, step] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (w && w->isVisible() && !db::isWaitingForServer()) {
            // Another window's late activation must not take the keys.
            w->activateWindow();
            if (!QTest::qWaitForWindowActive(w))
                qWarning("window %s did not become active", qPrintable(w->objectName()));
            step(w);
            *poll = nullptr; // break the cycle
            return;
        }
        if (timer->elapsed() > 10000) {
            QTest::qFail("the expected modal window never came", __FILE__, __LINE__);
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(20, qApp, [poll] {
            if (*poll)
                (*poll)();
        });
    };
    QTimer::singleShot(0, qApp, [poll] { (*poll)(); });
}
