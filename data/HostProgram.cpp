#include "HostProgram.h"

#include "Process.h"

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
    return QFileInfo(compat::executablePath()).absolutePath();
}

void setHostProgramFolderOverride(const QString &folder) { overrideFolder() = folder; }
