#pragma once

// What the export's publishing needs of the file system: files and folders
// through handles, working inside folders that others may write.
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

#include "SystemError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace compat {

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
    SystemError error;      // Unknown: why it could not be read
};

// Opens a folder by path (a link on the way, or at the end, is followed:
// that is how the folder is configured). Invalid, with the reason.
Handle openFolder(const QString &path, SystemError *error);
// Opens the folder `name` of `folder`; a link there is refused.
Handle openFolderAt(const Handle &folder, const QString &name, SystemError *error);
// Makes the folder `name` in `folder`, private to the running account
// (mode 0700 on POSIX). `exists` tells a name already taken.
bool makePrivateFolderAt(const Handle &folder, const QString &name, bool *exists, SystemError *error);
// Creates the file `name` in `folder` for writing; fails when anything,
// a link too, is at that name.
Handle createFileAt(const Handle &folder, const QString &name, SystemError *error);
// Opens the regular file `name` of `folder` for reading (a link, a pipe or
// a device there is refused).
Handle openFileAt(const Handle &folder, const QString &name, SystemError *error);
// Reads at most `limit` bytes of the regular file `name` of `folder` (a
// link there is refused). False when it cannot be read: `missing` tells
// that nothing is at that name, `error` any other reason.
bool readFileAt(const Handle &folder, const QString &name, qint64 limit, QByteArray *bytes, bool *missing,
                SystemError *error);
EntryStatus statusAt(const Handle &folder, const QString &name);
EntryStatus statusOf(const Handle &handle);
// The status of what a path names itself: a link at its end is not followed.
EntryStatus statusOfPath(const QString &path);
// The names in a folder ("." and ".." aside).
QStringList entriesOf(const Handle &folder);

// Writes all of `bytes` to the file; false with the system's reason (a
// short write is retried, so its cause is the reason: "não há espaço livre
// no disco", never an unknown error).
bool writeAll(const Handle &file, const QByteArray &bytes, SystemError *error);
// Writes what the system still buffers of an open file to the disk.
bool syncHandle(const Handle &file, SystemError *error);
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
bool renameAt(const Handle &from, const QString &fromName, const Handle &to, const QString &toName,
              SystemError *error);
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
bool linkAt(const Handle &from, const QString &name, const Handle &to, const QString &toName, SystemError *error);
// Copies the regular file `name` of `from` into the new file `toName` of
// `to` (created as createFileAt does, with no permission bit the original
// has not), on the disk. False with the reason.
bool copyFileAt(const Handle &from, const QString &name, const Handle &to, const QString &toName,
                SystemError *error);

// Removes the file (or link) `name` of `folder`.
bool removeFileAt(const Handle &folder, const QString &name, SystemError *error);
// Removes the folder `name` of `folder` when it is empty (a link at that
// name is not removed). False with the reason.
bool removeEmptyFolderAt(const Handle &folder, const QString &name, SystemError *error);

// Replaces the content of an open file with `bytes` (where it may be
// written; false otherwise).
bool replaceContent(const Handle &file, const QByteArray &bytes);
// Reads at most `limit` bytes of an open file from its start.
QByteArray readContent(const Handle &file, qint64 limit);

// A folder of the system's own that no report belongs in (/dev, /proc,
// /sys and what is under them on Linux); false elsewhere.
bool isSystemFolder(const QString &canonicalPath);

// The file may be read by accounts other than its owner (POSIX group or
// other read bits); always false on Windows, where access lists decide.
bool othersMayRead(const QString &path);

} // namespace compat
