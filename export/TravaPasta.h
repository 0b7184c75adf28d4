#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One generation at a time per folder: the lock is a file in the folder
// (".neogrid-virivovo.lock"), so every name of the folder (a link, a mapped
// drive, a share) meets the same lock. It is held from before the first
// file is written until the company's history row is recorded, and released
// when the object goes. A lock whose process has ended on this machine (a
// run that was killed) is taken over; one held on another machine is left
// to its owner, and the message names it.
class TravaPasta
{
public:
    static const QString NomeArquivo;

    // Takes the lock of `pasta` (empty: the current folder), waiting up to
    // `esperaSegundos` for another run to finish. Throws ErroArquivo naming
    // the holder (machine, process, program, since when), or the system's
    // reason when the lock file cannot be made.
    TravaPasta(const QString &pasta, int esperaSegundos);
    ~TravaPasta();
    TravaPasta(const TravaPasta &) = delete;
    TravaPasta &operator=(const TravaPasta &) = delete;

private:
    QString emUso() const;
    QString motivoDaFalha() const;

    QString m_pasta;
    QString m_arquivo;
    std::unique_ptr<QLockFile> m_trava;
};
