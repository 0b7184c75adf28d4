#pragma once

#include <QString>

#include <optional>

// Everything modal that a person answers goes through one seam: message
// boxes and the folder chooser. The application installs the Qt dialogs;
// tests install a scripted seam that records what was shown and answers.
namespace ui {

enum class MsgType { Warning, Error, Information, Confirmation };
// YesNoDefaultNo: a question whose "Sim" destroys something (a deletion);
// Enter answers "Não".
enum class Buttons { Ok, YesNo, YesNoCancel, YesNoDefaultNo };

// Modal results, with the ERP's numeric codes.
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class DialogSeam
{
public:
    virtual ~DialogSeam() = default;
    // Shows a modal box and returns one of ModalResult.
    virtual int messageBox(MsgType type, const QString &text, Buttons buttons) = 0;
    // The folder chooser started on `start`; empty optional when cancelled.
    virtual std::optional<QString> chooseFolder(const QString &start) = 0;
};

// The seam in force (the Qt one unless a test installed another).
DialogSeam &dialogs();
// Installs a seam; nullptr restores the Qt one. The caller keeps ownership.
void setDialogSeam(DialogSeam *seam);

// Shorthands used by the screens.
int MessageDlg(const QString &text, MsgType type, Buttons buttons);
void ShowMessage(const QString &text, MsgType type = MsgType::Information);
std::optional<QString> SelectDirectory(const QString &start);

} // namespace ui
