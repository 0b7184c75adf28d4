#pragma once

class QKeyEvent;
class QKeySequence;
class QChar;
class QWidget;

namespace ui {

// What the dispatch asks of a popup menu attached to a control: to run the
// item whose shortcut the key is. True when an item took the key.
class ShortCutTarget
{
public:
    virtual bool runShortCut(const QKeySequence &key) = 0;

protected:
    ~ShortCutTarget() = default;
};

// What the dispatch asks of a window with key preview: to see a character
// key before its focused control does. A key set to a null character goes
// no further.
class KeyPreviewWindow
{
public:
    virtual void previewKey(QChar &key) = 0;

protected:
    ~KeyPreviewWindow() = default;
};

// Attaches the target to exactly this control (nullptr detaches); the
// dispatch asks it while the focus is in the control or inside it.
void setShortCutTarget(QWidget *control, ShortCutTarget *target);
ShortCutTarget *shortCutTargetOf(const QWidget *control);

// Installs, once per process, the module's key handling in front of every
// control: the shortcut targets attached to the focused control or its
// parents (nearest first), then the key preview of its window (which sees a
// character key before the control does).
void installKeyDispatch();
// Takes the key handling out again (the module is being unloaded).
void removeKeyDispatch();

// Hands the memory the process has freed back to the system once the event
// loop comes round again (compat::releaseFreedMemory): a form being
// destroyed asks for it, and its children are gone by then. The request
// waits on the key handling's object, which goes when the module is
// unloaded, so that nothing of the module waits in a host's event loop
// after it.
void releaseFreedMemoryLater();

// The shortcut a key press stands for (Enter of the keypad is Enter).
QKeySequence shortCutOf(const QKeyEvent *event);
// The character a key press gives the ERP's key-press event: Enter is 13,
// Escape 27, Backspace 8; a null character for keys that give none.
QChar keyCharOf(const QKeyEvent *event);

} // namespace ui
