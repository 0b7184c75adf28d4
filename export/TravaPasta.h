#pragma once

#include "Files.h"

#include <QString>

// One generation at a time per folder: the lock is the operating system's
// lock on an open file of the folder (".neogrid-virivovo.lock"), so every
// name of the folder (a link, a mapped drive, a share) meets the same lock,
// and the system releases it when its process ends, however it ends and
// whatever the account or namespace it ran in. It is held from before the
// first file is written until the company's history row is recorded.
//
// The folder is the recipient's: the holder removes the file as it lets
// the lock go, while it still holds it, so that after a run the folder
// holds the export files only (a killed run leaves it, for the next run to
// take and remove). A run that takes the lock then checks that the name
// still refers to the file it locked; one removed meanwhile is let go and
// the name opened again, so that two runs never hold two files of one name.
// The content describes the holder, for the message of a run that finds it
// busy; any account may write it, so it is shown only as what the file says.
class TravaPasta
{
public:
    static const QString NomeArquivo;

    // Takes the lock of the company's folder (opened as `pasta`, which
    // outlives this object), waiting up to `esperaSegundos` for another run
    // to finish. Throws ErroArquivo naming the folder and the holder as its
    // lock file describes it, or the system's reason when the lock cannot
    // be made or taken.
    TravaPasta(const compat::Handle &pasta, int esperaSegundos);
    // Removes the lock file and lets the lock go.
    ~TravaPasta();
    TravaPasta(const TravaPasta &) = delete;
    TravaPasta &operator=(const TravaPasta &) = delete;

    // The text the lock file holds while this process holds the lock.
    static QByteArray descricao();

    // A holder's description as a message may show it: the lock file's
    // first four lines (machine, process, program, since when), without
    // control characters and bounded. Empty when it describes no holder.
    static QString descricaoLida(const QByteArray &conteudo);

private:
    QString emUso() const;

    const compat::Handle &m_pasta;
    compat::Handle m_arquivo;
};
