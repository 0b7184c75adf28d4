#pragma once

#include <QDialog>

class QPlainTextEdit;

// A text shown whole, read-only, in a window of its own: a long message of a
// grid's cell, a name cut by its control. It wraps long lines, scrolls, and
// its text can be selected and copied; Esc or "Fechar" closes it.
class TextViewer : public QDialog
{
    Q_OBJECT
public:
    TextViewer(const QString &title, const QString &text, QWidget *parent = nullptr);
    QPlainTextEdit *textEdit() const { return m_text; }

private:
    QPlainTextEdit *m_text;
};

namespace ui {
// Shows the text in a TextViewer, modally, over the parent's window.
void showText(const QString &title, const QString &text, QWidget *parent);
} // namespace ui
