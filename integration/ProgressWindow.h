#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPushButton;
class QTimer;

// The window of a generation under way: the company, the file being written
// and its lines so far (until the first of them, that the server is
// preparing its data, and for how many seconds), and "Cancelar". It is
// modal while the run lasts, so that nothing else of the module is used
// meanwhile; the run, on a thread of its own, tells it step() and lines()
// by queued signals. Cancelling, by the button, Esc or its close box, asks
// the run to stop (cancelRequested): a statement under way is cancelled on
// the server, and the run reports it.
class ProgressWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget *owner);

    // Before each file: names it, shows the window the first time.
    void step(int company, const QString &file);
    // The lines written so far to the file under way.
    void lines(int company, const QString &file, qint64 count);
    // Whether the user asked the run to stop.
    bool cancelled() const { return m_cancelled; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    // The user asked the run to stop (once).
    void cancelRequested();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The third line: the lines written, or the server's wait so far.
    void showLines();

    QLabel *m_company;
    QLabel *m_file;
    QLabel *m_lines;
    QPushButton *m_cancel;
    QTimer *m_clock;            // the seconds of the server's wait
    QElapsedTimer m_sinceStep;  // since the file under way began
    qint64 m_count = 0;
    bool m_cancelled = false;
};
