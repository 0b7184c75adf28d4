#pragma once

// The few places where Qt 5.15 and Qt 6 spell the same thing differently,
// and where Windows and Linux differ. The module builds with both Qt
// versions: Qt 6 for development and the tests, Qt 5.15 for the host's 32-bit
// Windows target, which Qt 6 ships no kit for. Code elsewhere calls these and
// tests neither QT_VERSION nor the platform itself.

#include <QtGlobal>
#include <QSqlField>
#include <QString>
#include <QVariant>

#ifdef QT_GUI_LIB
#include <QKeySequence>
#include <QMouseEvent>
#endif

namespace compat {

// The path of the program file of this process (the host's executable).
QString executablePath();

// The path of the library or program file that holds `address` (code of
// the module gives the module's own file).
QString binaryPathOf(const void *address);

// Qt's own translations folder, as Qt was built or configured (qt.conf).
QString qtTranslationsPath();

// Hands the memory the process has freed back to the system where the C
// library keeps it for itself: glibc keeps the freed small blocks of a
// screen that held many rows, the Microsoft C runtime its freed heap pages.
void releaseFreedMemory();

// A null value of a type (Qt 5 names types by QVariant::Type).
inline QVariant nullOf(int typeId)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QVariant(QMetaType(typeId));
#else
    return QVariant(QVariant::Type(typeId));
#endif
}

// The type id of a value (QMetaType::Type numbering).
inline int typeId(const QVariant &value)
{
    return value.userType();
}

// The type id of a driver's result field.
inline int typeId(const QSqlField &field)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return field.metaType().id();
#else
    return int(field.type());
#endif
}

#ifdef QT_GUI_LIB
// Where a mouse event happened, in the receiving widget's coordinates.
inline QPoint position(const QMouseEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->position().toPoint();
#else
    return event->pos();
#endif
}

// One key with its modifiers as a one-key sequence.
inline QKeySequence keySequence(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QKeySequence(QKeyCombination(modifiers, key));
#else
    return QKeySequence(int(modifiers) | int(key));
#endif
}
#endif

} // namespace compat
