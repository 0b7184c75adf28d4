#pragma once

class QKeyEvent;
class QKeySequence;
class QChar;

namespace ui {

// Installs, once per process, the module's key handling in front of every
// control: the shortcuts of popup menus attached to the focused control or
// its parents (nearest first), then the key preview of the form (its
// OnKeyPress sees a character key before the control does).
void installKeyDispatch();
// Takes the key handling out again (the module is being unloaded).
void removeKeyDispatch();

// The shortcut a key press stands for (Enter of the keypad is Enter).
QKeySequence shortCutOf(const QKeyEvent *event);
// The character a key press gives the ERP's key-press event: Enter is 13,
// Escape 27, Backspace 8; a null character for keys that give none.
QChar keyCharOf(const QKeyEvent *event);

} // namespace ui
