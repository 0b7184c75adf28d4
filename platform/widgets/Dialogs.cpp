#include "widgets/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

// The real dialogs: QMessageBox with the ERP's Portuguese buttons and the
// toolkit's folder chooser.
class QtDialogSeam final : public DialogSeam
{
public:
    int messageBox(MsgType type, const QString &text, Buttons buttons) override
    {
        QMessageBox box(QApplication::activeWindow());
        // The ERP separates the lines of a message with a carriage return
        // alone; the box breaks lines at line feeds.
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        box.setTextFormat(Qt::PlainText);
        box.setText(shown);
        switch (type) {
        case MsgType::Warning:
            box.setIcon(QMessageBox::Warning);
            box.setWindowTitle(QStringLiteral("Aviso"));
            break;
        case MsgType::Error:
            box.setIcon(QMessageBox::Critical);
            box.setWindowTitle(QStringLiteral("Erro"));
            break;
        case MsgType::Information:
            box.setIcon(QMessageBox::Information);
            box.setWindowTitle(QStringLiteral("Informação"));
            break;
        case MsgType::Confirmation:
            box.setIcon(QMessageBox::Question);
            box.setWindowTitle(QStringLiteral("Confirmação"));
            break;
        }

        QPushButton *yes = nullptr;
        QPushButton *no = nullptr;
        QPushButton *cancel = nullptr;
        QPushButton *ok = nullptr;
        switch (buttons) {
        case Buttons::Ok:
            ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            box.setDefaultButton(ok);
            box.setEscapeButton(ok);
            break;
        case Buttons::YesNo:
            yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
            no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
            box.setDefaultButton(yes);
            box.setEscapeButton(no);
            break;
        case Buttons::YesNoCancel:
            yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
            no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
            cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
            box.setDefaultButton(yes);
            box.setEscapeButton(cancel);
            break;
        }

        box.exec();
        QAbstractButton *clicked = box.clickedButton();
        if (clicked == nullptr)
            return mrCancel;
        if (clicked == yes)
            return mrYes;
        if (clicked == no)
            return mrNo;
        if (clicked == ok)
            return mrOk;
        return mrCancel;
    }

    std::optional<QString> chooseFolder(const QString &start) override
    {
        const QString folder = QFileDialog::getExistingDirectory(
            QApplication::activeWindow(), QStringLiteral("Selecionar pasta"), start,
            QFileDialog::ShowDirsOnly);
        if (folder.isEmpty())
            return std::nullopt;
        return folder;
    }
};

QtDialogSeam &qtSeam()
{
    static QtDialogSeam seam;
    return seam;
}

DialogSeam *installed = nullptr;

} // namespace

DialogSeam &dialogs()
{
    return installed ? *installed : qtSeam();
}

void setDialogSeam(DialogSeam *seam)
{
    installed = seam;
}

int MessageDlg(const QString &text, MsgType type, Buttons buttons)
{
    return dialogs().messageBox(type, text, buttons);
}

void ShowMessage(const QString &text, MsgType type)
{
    dialogs().messageBox(type, text, Buttons::Ok);
}

std::optional<QString> SelectDirectory(const QString &start)
{
    return dialogs().chooseFolder(start);
}

} // namespace ui
