#pragma once

// Helpers of the fault and bad-input tests: what a folder holds, a tmpfs
// mounted for one test, the notification log, and the secrets of the test
// cluster that must never show up in a message or a log.
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

namespace faults {

// Every entry of a folder (hidden ones too, so a temporary file left by a
// failed write shows) with the bytes of each file; sub-folders as "<dir>".
inline QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> out;
    const QDir dir(folder);
    for (const QFileInfo &fi :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (fi.isDir()) {
            out.insert(fi.fileName(), QByteArrayLiteral("<dir>"));
            continue;
        }
        QFile f(fi.filePath());
        out.insert(fi.fileName(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<unreadable>"));
    }
    return out;
}

// The names in a folder, sorted.
inline QStringList namesIn(const QString &folder, QDir::Filters filters)
{
    QStringList names = QDir(folder).entryList(filters);
    names.sort();
    return names;
}

// What changed between two listings of a folder, one line per file; empty
// when nothing did. Meant for failure messages.
inline QString changes(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
{
    QStringList out;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            out << QStringLiteral("%1: gone").arg(it.key());
        else if (after.value(it.key()) != it.value())
            out << QStringLiteral("%1: %2 bytes before, %3 bytes after")
                       .arg(it.key()).arg(it.value().size()).arg(after.value(it.key()).size());
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            out << QStringLiteral("%1: new, %2 bytes").arg(it.key()).arg(it.value().size());
    return out.join(QStringLiteral("; "));
}

#define COMPARE_FOLDER(actual, expected)                                                      \
    do {                                                                                      \
        const QString changes_ = faults::changes((expected), (actual));                       \
        QVERIFY2(changes_.isEmpty(), qPrintable(changes_));                                   \
    } while (false)

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing: ") + path.toUtf8() + '>';
    return f.readAll();
}

// The values of the cluster env file that are secrets, by key.
inline QMap<QString, QString> secrets()
{
    QMap<QString, QString> out;
    for (const char *key : {"NEOGRID_PG_ADMIN_PASSWORD", "NEOGRID_PG_PASSWORD", "NEOGRID_ROLE_PASSWORD"}) {
        const QString k = QString::fromLatin1(key);
        const QString v = TestDb::env().value(k);
        if (!v.isEmpty())
            out.insert(k, v);
    }
    return out;
}

// Names of the secrets (and of the extra texts given) that occur in text.
// Only the names are returned, so a failure message cannot leak the value.
inline QStringList secretsIn(const QString &text, const QStringList &extra = {})
{
    QStringList found;
    const auto s = secrets();
    for (auto it = s.cbegin(); it != s.cend(); ++it)
        if (text.contains(it.value()))
            found << it.key();
    for (const QString &e : extra)
        if (!e.isEmpty() && text.contains(e))
            found << QStringLiteral("a password of the test");
    return found;
}

// Every line of every notification log under the host program's folder.
inline QStringList notificationLog(const QString &hostFolder)
{
    QStringList lines;
    const QDir dir(QDir(hostFolder).filePath(QStringLiteral("LogPDV")));
    for (const QString &name : dir.entryList({QStringLiteral("Notificacoes_*.txt")}, QDir::Files, QDir::Name))
        lines << QString::fromLocal8Bit(readFile(dir.filePath(name))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines;
}

// "company|message" of every history row, in the order written (an empty
// message for a success).
inline QStringList historico(const TestDb &db)
{
    QSqlQuery q(db.admin());
    q.exec(QStringLiteral("SELECT codigo_empresa, coalesce(mensagem_integracao, '') "
                          "FROM quarv_ven.historico_neogrid ORDER BY id_historico_neogrid"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    return rows;
}

// The module's sessions open on the database (its login is "neogrid").
inline int sessoesDoModulo(const TestDb &db)
{
    return db.value(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1' "
                                   "AND usename = 'neogrid'").arg(db.name())).toInt();
}

// The operating system's text for an error code, as the file layer words it.
inline QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A file system mounted on a folder for one test and unmounted when the
// object goes, also when the test fails. Mounting needs privileges a test
// may not have: error() then says why, and the test skips.
class Mount
{
public:
    ~Mount()
    {
        // Lazily, so that a file a failed test left open cannot keep it.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;

    bool mounted() const { return m_mounted; }
    const QString &error() const { return m_error; }

protected:
    // `what` names the mount in the error ("mount -t tmpfs ...").
    Mount(const char *source, const QString &folder, const char *type, unsigned long flags, const QByteArray &data,
          const QString &what)
        : m_folder(folder)
    {
        if (!QDir().mkpath(folder)) {
            m_error = QStringLiteral("cannot create %1").arg(folder);
            return;
        }
        if (::mount(source, QFile::encodeName(folder).constData(), type, flags,
                    data.isNull() ? nullptr : data.constData()) != 0) {
            m_error = QStringLiteral("%1 on %2 not allowed here: %3").arg(what, folder, systemError(errno));
            return;
        }
        m_mounted = true;
    }

    QString m_folder;
    QString m_error;

private:
    bool m_mounted = false;
};

// A tmpfs of the given options (size, mode).
class TmpfsMount : public Mount
{
public:
    TmpfsMount(const QString &folder, const QString &options)
        : Mount("tmpfs", folder, "tmpfs", 0, options.toLatin1(), QStringLiteral("mount -t tmpfs -o ") + options),
          m_options(options)
    {
    }

    // The same file system, read-only from now on.
    bool remountReadOnly()
    {
        if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                    m_options.toLatin1().constData()) != 0) {
            m_error = QStringLiteral("remount read-only of %1 failed: %2").arg(m_folder, systemError(errno));
            return false;
        }
        return true;
    }

    // Fills the file system with one file until no byte more fits, then
    // gives `leave` bytes back.
    bool fill(const QString &fileName, qint64 leave = 0)
    {
        QFile f(QDir(m_folder).filePath(fileName));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(512, 'x');
        while (f.write(block) == block.size()) {
        }
        // What still fits of a smaller piece.
        while (f.write("x", 1) == 1) {
        }
        return leave == 0 || f.resize(qMax<qint64>(0, f.size() - leave));
    }

private:
    QString m_options;
};

// A folder shown a second time under another name (mount --bind).
class BindMount : public Mount
{
public:
    BindMount(const QString &source, const QString &target)
        : Mount(QFile::encodeName(source).constData(), target, nullptr, MS_BIND, QByteArray(),
                QStringLiteral("mount --bind"))
    {
    }
};

} // namespace faults
