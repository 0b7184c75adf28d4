#pragma once

#include <QString>

// The folder of the host program's executable (the program that loaded the
// module, not the module itself). Tests may point it elsewhere.
QString hostProgramFolder();
void setHostProgramFolderOverride(const QString &folder);
