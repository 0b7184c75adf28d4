#include "ScriptedDialogs.h"

#include "db/BackgroundRead.h"

#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

ScriptedDialogs::ScriptedDialogs()
{
    ui::setDialogSeam(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    ui::setDialogSeam(nullptr);
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Box &b : boxes)
        out << b.text;
    return out;
}

void ScriptedDialogs::clear()
{
    boxes.clear();
    folderStarts.clear();
    m_answers.clear();
    m_folders.clear();
    m_unexpected = 0;
}

int ScriptedDialogs::messageBox(ui::MsgType type, const QString &text, ui::Buttons buttons)
{
    boxes.append({type, text, buttons});
    if (m_answers.isEmpty()) {
        ++m_unexpected;
        const QByteArray what = "unexpected message box: " + text.toUtf8();
        qWarning("%s", what.constData());
        QTest::qFail(what.constData(), __FILE__, __LINE__);
        return ui::mrCancel;
    }
    return m_answers.dequeue();
}

std::optional<QString> ScriptedDialogs::chooseFolder(const QString &start)
{
    folderStarts.append(start);
    if (m_folders.isEmpty()) {
        ++m_unexpected;
        qWarning("unexpected folder chooser on %s", qUtf8Printable(start));
        QTest::qFail("unexpected folder chooser", __FILE__, __LINE__);
        return std::nullopt;
    }
    return m_folders.dequeue();
}

void whenShown(QDialog *window, std::function<void()> step)
{
    static int runs = 0;
    const int run = ++runs;
    window->setProperty("_scriptedRun", run);
    QPointer<QDialog> w = window;
    // Once shown, and with nothing waiting for the server (a dialog reads
    // its list before it shows).
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [w, step, poll] {
        if (!w) {
            *poll = nullptr;
            return;
        }
        if (!w->isVisible() || db::isWaitingForServer()) {
            QTimer::singleShot(5, w, [poll] {
                if (*poll)
                    (*poll)();
            });
            return;
        }
        const QPointer<QDialog> window = w;
        const std::function<void()> run = step;
        *poll = nullptr; // breaks the cycle, and this function with it
        if (!QTest::qWaitForWindowActive(window))
            qWarning("window %s did not become active", qPrintable(window->objectName()));
        run();
    };
    QTimer::singleShot(0, window, [poll] { (*poll)(); });
    QTimer::singleShot(10000, window, [w, run] {
        if (w && w->isVisible() && w->property("_scriptedRun").toInt() == run) {
            QTest::qFail("modal run did not end", __FILE__, __LINE__);
            w->done(0);
        }
    });
}
