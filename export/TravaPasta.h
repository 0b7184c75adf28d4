#pragma once

#include "Compat.h"

#include <QString>

// One generation at a time per folder: the lock is the operating system's
// lock on an open file of the folder (".neogrid-virivovo.lock"), so every
// name of the folder (a link, a mapped drive, a share) meets the same lock,
// and the system releases it when its process ends, however it ends and
// whatever the account or namespace it ran in. It is held from before the
// first file is written until the company's history row is recorded, and
// released when the object goes. The file stays in the folder (removing it
// would let a run lock a new file while another holds the old one); its
// content describes the holder, for the message of a run that finds it busy.
class TravaPasta
{
public:
    static const QString NomeArquivo;

    // Takes the lock of the company's folder (opened as `pasta`), waiting
    // up to `esperaSegundos` for another run to finish. Throws ErroArquivo
    // naming the holder (machine, process, program, since when), or the
    // system's reason when the lock file cannot be opened or locked.
    TravaPasta(const compat::Handle &pasta, int esperaSegundos);
    ~TravaPasta();
    TravaPasta(const TravaPasta &) = delete;
    TravaPasta &operator=(const TravaPasta &) = delete;

    // The text the lock file holds while this process holds the lock.
    static QByteArray descricao();

private:
    QString emUso() const;

    QString m_pasta;
    compat::Handle m_arquivo;
};
