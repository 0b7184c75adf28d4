#include "HostProgram.h"

#include <QFileInfo>

namespace {
QString &overrideFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString hostProgramFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

void setHostProgramFolderOverride(const QString &folder) { overrideFolder() = folder; }
