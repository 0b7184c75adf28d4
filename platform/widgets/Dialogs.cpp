#include "widgets/Dialogs.h"

#include "widgets/Language.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

// The nearest folder of `path` that exists (the path itself when it does),
// and what is left of the path below it.
QPair<QString, QString> existingPart(const QString &path)
{
    QString existing = QDir::cleanPath(QDir::fromNativeSeparators(path));
    QStringList missing;
    while (!QFileInfo(existing).isDir()) {
        const QFileInfo info(existing);
        const QString parent = info.path();
        if (parent == existing || info.fileName().isEmpty())
            break;
        missing.prepend(info.fileName());
        existing = parent;
    }
    return {existing, missing.join(QLatin1Char('/'))};
}

// The toolkit's folder chooser (Qt's own, the same on every system, in the
// module's language), which offers to create a folder typed there that does
// not exist yet: it asks first, creates it with its parents, then uses it.
// Started on a folder that does not exist, it opens in the nearest one that
// does, with the rest of the path typed in, ready to be created whole.
class FolderChooser final : public QFileDialog
{
public:
    FolderChooser(QWidget *parent, const QString &start)
        : QFileDialog(parent, QStringLiteral("Selecionar pasta"), existingPart(start).first)
    {
        setObjectName(QStringLiteral("FolderChooser"));
        setLocale(moduleLocale());
        setFileMode(QFileDialog::Directory);
        setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        // Qt disables "Choose" while the typed folder does not exist; here
        // that is a folder to create, so the button stays usable for it.
        if (auto *box = findChild<QDialogButtonBox *>()) {
            for (QAbstractButton *b : box->buttons())
                if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                    m_choose = b;
        }
        if (m_choose)
            m_choose->installEventFilter(this);
        const QString missing = existingPart(start).second;
        if (auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); name != nullptr && !missing.isEmpty())
            name->setText(QDir::toNativeSeparators(missing));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_choose && event->type() == QEvent::EnabledChange && !m_choose->isEnabled()
            && newFolderTyped())
            m_choose->setEnabled(true);
        return QFileDialog::eventFilter(watched, event);
    }

    void accept() override
    {
        const QString folder = selectedFiles().value(0);
        if (!folder.isEmpty() && !QFileInfo::exists(folder)) {
            const QString shown = QDir::toNativeSeparators(folder);
            if (MessageDlg(QStringLiteral("A pasta \"%1\" não existe. Deseja criá-la?").arg(shown),
                           MsgType::Confirmation, Buttons::YesNo)
                != mrYes)
                return; // still choosing
            if (!QDir().mkpath(folder)) {
                MessageDlg(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(shown), MsgType::Error,
                           Buttons::Ok);
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    bool newFolderTyped() const
    {
        const auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString folder = selectedFiles().value(0);
        return name != nullptr && !name->text().trimmed().isEmpty() && !folder.isEmpty()
            && !QFileInfo::exists(folder);
    }

    QPointer<QAbstractButton> m_choose;
};

// The real dialogs: QMessageBox with the ERP's Portuguese buttons and the
// folder chooser above.
class QtDialogSeam final : public DialogSeam
{
public:
    int messageBox(MsgType type, const QString &text, Buttons buttons) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setLocale(moduleLocale());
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
        case Buttons::YesNoDefaultNo:
            yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
            no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
            box.setDefaultButton(buttons == Buttons::YesNo ? yes : no);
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
        FolderChooser chooser(QApplication::activeWindow(), start);
        if (chooser.exec() != QDialog::Accepted)
            return std::nullopt;
        const QString folder = chooser.selectedFiles().value(0);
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
