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
#include <QStringList>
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

// Whether windows can be shown: always in a Windows session (it has no
// DISPLAY variable); elsewhere when DISPLAY or WAYLAND_DISPLAY names one.
bool hasDisplay();

// Draws with the offscreen plug-in unless a plug-in is chosen already; call
// before the application object. On Windows that plug-in finds no font of
// its own (text would be drawn as nothing): it is given the system's font
// folder unless QT_QPA_FONTDIR names one.
void useOffscreenPlatform();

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

// --- files by handle: working inside folders that others may write ------
//
// A folder is opened once and its entries are named relative to it: a
// folder swapped for a link after it was opened cannot lead the work
// elsewhere, and a link planted at a name is never followed (opening it is
// refused; a rename onto it replaces the link itself). A file's mode and
// group are set on the open file. POSIX: descriptors and the *at calls.
// Windows: handles; an open folder is held without delete sharing, so it
// cannot be renamed or replaced while open, names inside it are reached
// through its path, and a name that is a reparse point (a link, a
// junction) is treated as a link.

// An open file or folder; closed when the object goes.
class Handle
{
public:
    Handle() = default;
    Handle(qintptr native, const QString &path) : m_native(native), m_path(path) {}
    ~Handle() { close(); }
    Handle(Handle &&other) noexcept;
    Handle &operator=(Handle &&other) noexcept;
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    bool isValid() const { return m_native != -1; }
    qintptr native() const { return m_native; }
    // The path it was opened by (for messages; on Windows, for names in it).
    const QString &path() const { return m_path; }
    void close();

private:
    qintptr m_native = -1; // a descriptor, or a HANDLE
    QString m_path;
};

// What a name or an open handle is, never through a link.
struct EntryStatus
{
    enum class Kind { Missing, File, Folder, Link, Other, Unknown };
    Kind kind = Kind::Missing;
    FileIdentity identity;
    qint64 size = 0;
    qint64 modifiedNs = 0;  // last modification, nanoseconds since the epoch
    bool ownedByMe = false; // its owner is the running account (always on Windows)
    quint32 owner = 0;      // its owner's user id (POSIX)
    bool privateToMe = false; // no right for the group or others (POSIX mode bits; always on Windows)
    QString error;          // Unknown: why it could not be read
};

// Opens a folder by path (a link on the way, or at the end, is followed:
// that is how the folder is configured). Invalid, with the reason.
Handle openFolder(const QString &path, QString *error);
// Opens the folder `name` of `folder`; a link there is refused.
Handle openFolderAt(const Handle &folder, const QString &name, QString *error);
// Makes the folder `name` in `folder`, private to the running account
// (mode 0700 on POSIX). `exists` tells a name already taken.
bool makePrivateFolderAt(const Handle &folder, const QString &name, bool *exists, QString *error);
// Creates the file `name` in `folder` for writing; fails when anything,
// a link too, is at that name.
Handle createFileAt(const Handle &folder, const QString &name, QString *error);
// Opens the regular file `name` of `folder` for reading (a link, a pipe or
// a device there is refused).
Handle openFileAt(const Handle &folder, const QString &name, QString *error);
// Reads at most `limit` bytes of the regular file `name` of `folder` (a
// link there is refused). False when it cannot be read: `missing` tells
// that nothing is at that name, `error` any other reason.
bool readFileAt(const Handle &folder, const QString &name, qint64 limit, QByteArray *bytes, bool *missing,
                QString *error);
EntryStatus statusAt(const Handle &folder, const QString &name);
EntryStatus statusOf(const Handle &handle);
// The status of what a path names itself: a link at its end is not followed.
EntryStatus statusOfPath(const QString &path);
// The names in a folder ("." and ".." aside).
QStringList entriesOf(const Handle &folder);

// Writes all of `bytes` to the file; false with the system's reason (a
// short write is retried, so its cause is the reason: "No space left on
// device", never an unknown error).
bool writeAll(const Handle &file, const QByteArray &bytes, QString *error);
// Writes what the system still buffers of an open file to the disk.
bool syncHandle(const Handle &file, QString *error);
// Makes the entries of an open folder (names added, renamed, removed)
// durable; nothing to do where the system does it with the files (Windows).
void syncFolder(const Handle &folder);
// Gives an open new file, about to replace the file `oldName` of `folder`,
// what that file had only when it belongs to the running account: its
// permission bits without set-user-id, set-group-id and sticky, and its
// group where the account is a member of it (POSIX). Nothing from a file
// of another account, a link or anything but a regular file: the new file
// keeps what it was created with (the umask, the folder's default). On
// Windows a new file takes the folder's inherited access rules already.
void takeModeAndGroup(const Handle &newFile, const Handle &folder, const QString &oldName);

// Renames `fromName` of `from` onto `toName` of `to` in one step,
// replacing what is there; a link there is replaced itself, never
// followed. False with the system's reason.
bool renameAt(const Handle &from, const QString &fromName, const Handle &to, const QString &toName, QString *error);
// Why the system would refuse a rename onto `name` of `folder` that
// replaces what is there (empty when nothing is there, or when it may be
// replaced): a folder or something that is not a file is at that name; on
// POSIX the file is immutable or append-only (Linux), the folder is, or the
// folder has the sticky bit and the file belongs to another account, which
// only its owner, the folder's or a privileged account may replace; on
// Windows the file is read-only, or another program holds it open without
// sharing its deletion (a spreadsheet or a viewer showing it; a short-lived
// holder, an indexer or an antivirus, is waited for up to about two
// seconds). `reason` is said after the file's name, `remedy` what to do.
struct ReplaceRefusal
{
    QString reason;
    QString remedy;
    bool refused() const { return !reason.isEmpty(); }
};
ReplaceRefusal replaceRefusal(const Handle &folder, const QString &name);

// Makes `toName` of `to` (a folder on the same file system) another name
// of the file or link `name` of `from`, a hard link: it keeps that very
// file whatever is later put at `name`. False with the reason where the
// file system has no hard links, or where the system's protection of
// links refuses one to a file of another account.
bool linkAt(const Handle &from, const QString &name, const Handle &to, const QString &toName, QString *error);
// Copies the regular file `name` of `from` into the new file `toName` of
// `to` (created as createFileAt does, with no permission bit the original
// has not), on the disk. False with the reason.
bool copyFileAt(const Handle &from, const QString &name, const Handle &to, const QString &toName, QString *error);

// Removes the file (or link) `name` of `folder`.
bool removeFileAt(const Handle &folder, const QString &name, QString *error);
// Removes the folder `name` of `folder` when it is empty (a link at that
// name is not removed). False with the reason.
bool removeEmptyFolderAt(const Handle &folder, const QString &name, QString *error);

// The operating system's lock on an open file: released by the system when
// the process ends, however it ends and whatever account or namespace it
// ran in (flock on POSIX, LockFileEx on Windows).
enum class LockResult { Taken, Busy, Failed };
LockResult tryLock(const Handle &file, QString *error);
// Opens (creating it when missing) the lock file `name` of `folder` so
// that every account may open it: read and write where the account may,
// read only otherwise (enough for the lock). A link, a folder, a pipe or
// a device at that name is refused. `again` tells a refusal that passes
// once the file's last holder has closed it: on Windows a lock file being
// removed (removeOpenFileAt) cannot be opened until then.
Handle openLockFileAt(const Handle &folder, const QString &name, QString *error, bool *again);
// Removes the name `name` of `folder` while `file` holds it open, when the
// name still refers to that file: a lock file removed by its holder, so
// that a run waiting on it finds its name gone and makes a new one instead
// of locking a file that no longer has a name. On Windows the file goes
// when its last handle is closed (it was opened with delete sharing by
// openLockFileAt). False with the reason (a sticky folder keeps another
// account's file from this one).
bool removeOpenFileAt(const Handle &folder, const QString &name, const Handle &file, QString *error);
// Replaces the content of an open file with `bytes` (where it may be
// written; false otherwise).
bool replaceContent(const Handle &file, const QByteArray &bytes);
// Reads at most `limit` bytes of an open file from its start.
QByteArray readContent(const Handle &file, qint64 limit);

// The running account, as the system knows it (the user id on POSIX, the
// user name on Windows): for what a run leaves as its own.
QString accountId();
// The name of the account `userId` (as EntryStatus::owner gives it), or
// its number when it has none.
QString accountName(quint32 userId);

// The system's reason for an error code (errno on POSIX, GetLastError on
// Windows), in the module's language: the module's own words for the
// common ones (missing, read-only, full, no permission), otherwise Qt's
// Portuguese where it has one, otherwise the system's own text (in the
// system's language where it has one).
QString systemErrorText(int code);

// No core dump of this process: it holds passwords in memory (Linux: not
// dumpable, RLIMIT_CORE 0; elsewhere nothing to do, since the module
// writes no dump of its own).
void disableCoreDumps();

// A folder of the system's own that no report belongs in (/dev, /proc,
// /sys and what is under them on Linux); false elsewhere.
bool isSystemFolder(const QString &canonicalPath);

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

// The name Qt's SQL layer gives the i-th "?" marker of a statement when it
// rewrites it for a driver of named placeholders (Qt's Oracle driver):
// ":0", ":1", ... in Qt 6; in Qt 5 ":a", ":bb", ":bc", ..., ":cba", ...: a
// letter for the count of digits, then the index in hexadecimal written
// with the letters a to p. Both are valid Oracle bind names.
inline QString placeholderName(int i)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QStringLiteral(":%1").arg(i);
#else
    QString digits;
    for (; i > 0; i >>= 4)
        digits.prepend(QLatin1Char(char('a' + i % 16)));
    return QStringLiteral(":") + QChar(QLatin1Char(char('a' + digits.size()))) + digits;
#endif
}

// `n` copies of a text (Qt 5's QStringList has no such constructor).
inline QStringList repeatedList(qsizetype n, const QString &text)
{
    QStringList list;
    for (qsizetype i = 0; i < n; ++i)
        list << text;
    return list;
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

// QtTest's check that an expression throws, as Qt 6.3 spells it, for the
// tests built with Qt 5.15 (QtTest's own header comes first where it is used).
#if QT_VERSION < QT_VERSION_CHECK(6, 3, 0) && !defined(QVERIFY_THROWS_EXCEPTION)
#define QVERIFY_THROWS_EXCEPTION(exceptiontype, ...) QVERIFY_EXCEPTION_THROWN((__VA_ARGS__), exceptiontype)
#endif
