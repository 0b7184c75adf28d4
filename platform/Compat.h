#pragma once

// The few places where Qt 5.15 and Qt 6 spell the same thing differently,
// and where Windows and Linux differ. The module builds with both Qt
// versions: Qt 6 for development and the tests, Qt 5.15 for the host's 32-bit
// Windows target, which Qt 6 ships no kit for. Code elsewhere calls these and
// tests neither QT_VERSION nor the platform itself.

#include <QtGlobal>
#include <QByteArray>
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

// --- files: what the export's publishing needs of the file system ---------

// What the file system knows a file or folder by, whatever the path that
// names it (a link, a bind mount, a mapped drive and its UNC path): device
// and inode on POSIX, volume serial number and file index on Windows.
struct FileIdentity
{
    bool valid = false;
    quint64 device = 0;
    quint64 file = 0;
    bool operator==(const FileIdentity &o) const { return valid && o.valid && device == o.device && file == o.file; }
    bool operator!=(const FileIdentity &o) const { return !(*this == o); }
};
// Follows links to what they name; invalid when nothing is there.
FileIdentity fileIdentity(const QString &path);

// Renames `from` onto `to` in one step, replacing a file `to` names. A link
// at `to` is replaced itself, never followed. False with the system's
// reason in `error`.
bool replaceFile(const QString &from, const QString &to, QString *error);

// Writes what the system still buffers of a file to the disk (fsync,
// FlushFileBuffers). The file is named by its path: Qt gives no handle of
// its own for it on Windows. False with the system's reason.
bool syncToDisk(const QString &path, QString *error);

// Makes the entries of a folder (names added, renamed, removed) durable;
// nothing to do where the system does it with the files (Windows).
void syncFolder(const QString &folder);

// Gives a new file the permission bits and group of the regular file it is
// about to replace, where the account may set them (POSIX); nothing when
// the old file is missing or a link. On Windows a new file takes the
// folder's inherited access rules already.
void takeModeAndGroup(const QString &newFile, const QString &oldFile);

// Removes a folder that holds only files, never following a link: a link
// inside is removed itself, a folder inside is left (and so is the folder).
// False with the system's reason.
bool removeFilesFolder(const QString &folder, QString *error);

// The file may be read by accounts other than its owner (POSIX group or
// other read bits); always false on Windows, where access lists decide.
bool othersMayRead(const QString &path);

// --- standard streams -----------------------------------------------------

// A write to a closed pipe fails with an error instead of ending the
// process (SIGPIPE on POSIX; Windows has no such signal).
void ignoreBrokenPipe();

// Writes all of `bytes` to standard output (1) or standard error (2), with
// no buffering in between. False with the system's reason.
bool writeStandardStream(int stream, const QByteArray &bytes, QString *error);

// A null value of a type (Qt 5 names types by QVariant::Type).
inline QVariant nullOf(int typeId)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QVariant(QMetaType(typeId));
#else
    return QVariant(QVariant::Type(typeId));
#endif
}

// Takes a custom type out of QtCore's registry; for the end of a library
// that a host may unload and load again. Qt 6 keeps a pointer into the
// library that registered the type, and QtCore outlives the library when the
// host (or another library) holds it: the next load's first use of the type
// would read the unloaded copy. A type this copy never used is not
// registered, and Qt leaves it alone; another copy of the same code that
// shared the registration keeps the type's id, which is all it reads. Qt 5
// keeps a type declared with Q_DECLARE_METATYPE for good.
template <class T>
void forgetMetaType()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QMetaType::unregisterMetaType(QMetaType::fromType<T>());
#endif
}

// Whether a driver handle is libpq's connection or result. QPSQL registers
// them under the typedef in one Qt version and the struct in the other (Qt 6
// a result as pg_result*, Qt 5 as PGresult*), so both names are taken.
inline bool isPostgresConnectionHandle(const QVariant &handle)
{
    return qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0;
}
inline bool isPostgresResultHandle(const QVariant &handle)
{
    return qstrcmp(handle.typeName(), "PGresult*") == 0 || qstrcmp(handle.typeName(), "pg_result*") == 0;
}

// The type id of a value (QMetaType::Type numbering).
inline int typeId(const QVariant &value)
{
    return value.userType();
}

// A result field of a name and type, as a driver describes it.
inline QSqlField fieldOf(const QString &name, int typeId)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QSqlField(name, QMetaType(typeId));
#else
    return QSqlField(name, QVariant::Type(typeId));
#endif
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

// The Oracle type code (SQLT_...) Qt's Oracle driver records in a result
// field. Qt 6.8 stopped recording it and deprecated the call: 0 there, as
// for a field without one.
inline int sqlTypeCode(const QSqlField &field)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    Q_UNUSED(field);
    return 0;
#else
    return field.typeID();
#endif
}

// Records a type code in a field, as drivers before Qt 6.8 do (the Oracle
// driver's stand-in in the tests); nothing from Qt 6.8 on.
inline void setSqlTypeCode(QSqlField &field, int code)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    Q_UNUSED(field);
    Q_UNUSED(code);
#else
    field.setSqlType(code);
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
