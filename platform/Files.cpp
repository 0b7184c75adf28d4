#include "Files_p.h"

#include <QDir>

// What the file layer does alike on every system, through the calls each
// system's source defines.

namespace compat {

QString childPath(const Handle &folder, const QString &name)
{
    return QDir(folder.path()).filePath(name);
}

SystemError notRegularFile(const QString &path)
{
    return SystemError(0, QStringLiteral("%1 não é um arquivo comum").arg(QDir::toNativeSeparators(path)));
}

Handle::Handle(Handle &&other) noexcept : m_native(other.m_native), m_path(std::move(other.m_path))
{
    other.m_native = -1;
}

Handle &Handle::operator=(Handle &&other) noexcept
{
    if (this != &other) {
        close();
        m_native = other.m_native;
        m_path = std::move(other.m_path);
        other.m_native = -1;
    }
    return *this;
}

bool readFileAt(const Handle &folder, const QString &name, qint64 limit, QByteArray *bytes, bool *missing,
                SystemError *error)
{
    *missing = statusAt(folder, name).kind == EntryStatus::Kind::Missing;
    const Handle file = openFileAt(folder, name, error);
    if (!file.isValid())
        return false;
    *bytes = readContent(file, limit);
    return true;
}

bool copyFileAt(const Handle &from, const QString &name, const Handle &to, const QString &toName,
                SystemError *error)
{
    const Handle source = openFileAt(from, name, error);
    if (!source.isValid())
        return false;
    const Handle copy = createFileAt(to, toName, error);
    if (!copy.isValid())
        return false;
    restrictModeLike(copy, source);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = readSome(source, block.data(), block.size(), error);
        if (n < 0)
            return false;
        if (n == 0)
            return syncHandle(copy, error);
        if (!writeAll(copy, QByteArray::fromRawData(block.constData(), qsizetype(n)), error))
            return false;
    }
}

} // namespace compat
