#pragma once

#include "widgets/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>

#include <functional>
#include <optional>

class QDialog;

// The dialog seam of the tests: records every box and folder chooser that
// the code under test shows and answers from queues. A box or chooser
// without a queued answer fails the running test (and answers Cancel), so a
// message nobody expected cannot pass unnoticed. Installed while it lives.
class ScriptedDialogs : public ui::DialogSeam
{
public:
    struct Box
    {
        ui::MsgType type;
        QString text;
        ui::Buttons buttons;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // The answer to the next box (ui::mrYes, ui::mrNo, ui::mrCancel, ui::mrOk).
    void answer(int result) { m_answers.enqueue(result); }
    // The answer to the next folder chooser: a folder, or nullopt for Cancel.
    void answerFolder(const std::optional<QString> &folder) { m_folders.enqueue(folder); }

    QList<Box> boxes;
    QStringList folderStarts;
    // Answers queued but never asked for.
    int pendingAnswers() const { return int(m_answers.size() + m_folders.size()); }
    int unexpected() const { return m_unexpected; }
    // The texts of the boxes shown, in order.
    QStringList texts() const;
    void clear();

    int messageBox(ui::MsgType type, const QString &text, ui::Buttons buttons) override;
    std::optional<QString> chooseFolder(const QString &start) override;

private:
    QQueue<int> m_answers;
    QQueue<std::optional<QString>> m_folders;
    int m_unexpected = 0;
};

// Runs step inside the modal loop of the window once it is shown and active
// and nothing waits for the server.
// A window still open 10 seconds later fails the test and is closed, so a
// broken test cannot hang.
void whenShown(QDialog *window, std::function<void()> step);
