#include "forms/ModuleSearchDialogs.h"

#include "forms/C_PesquisaGlobal7.h"
#include "forms/C_PesquisaGlobalXE.h"

void CreateModuleSearchDialogs(db::Connection &connection)
{
    F_PesquisaGlobal7 = createForm<TF_PesquisaGlobal7>(connection);
    F_PesquisaGlobalXE = createForm<TF_PesquisaGlobalXE>(connection);
}

void ReleaseModuleSearchDialogs()
{
    if (TF_PesquisaGlobalXE *dialog = F_PesquisaGlobalXE) {
        F_PesquisaGlobalXE = nullptr;
        delete dialog;
    }
    if (TF_PesquisaGlobal7 *dialog = F_PesquisaGlobal7) {
        F_PesquisaGlobal7 = nullptr;
        delete dialog;
    }
}
