#pragma once

#include "Compat.h"

#include <QString>
#include <QStringList>

#include <functional>

// A company's files are published together or not at all. They are written
// into a work folder of the run, made fresh and private inside the
// company's folder (".neogrid-virivovo-" and six letters or digits, mode
// 0700 on POSIX), where nobody else can plant a link or read a half-written
// file; when every one is complete on disk they are renamed onto their
// final names, and a rename replaces a link at that name instead of
// following it. A run that fails or is stopped discards its work folder,
// so the earlier files stay as they were. Every step works through the
// company's folder opened once (compat::Handle), never by a path that
// someone could swap for a link meanwhile.
//
// Before the renames a list of them ("publicar") is put in the work folder,
// with what each final name was when the list was written: a run killed in
// the middle of the renames leaves the rest to the next run of that folder
// (recolherAbandonadas), which completes them only when it can prove that
// nothing was published there since; otherwise it discards them. Only work
// folders of the running account are completed or removed; one of another
// account stops every run of the folder until it is dealt with.
class PublicacaoArquivos
{
public:
    static const QString PrefixoPasta;
    static const QString ListaPublicacao;

    // The exact name of a work folder: the prefix and six letters or digits.
    static bool nomeDeTrabalho(const QString &nome);

    // What killed runs left in the company's folder, dealt with: an
    // interrupted publication of this account is completed when nothing
    // newer was published since, discarded otherwise; a work folder of
    // this account without a list is removed. Returns one line per work
    // folder for the notification log. Throws ErroArquivo, and nothing may
    // then be published into the folder, when a work folder belongs to
    // another account or cannot be completed or removed. The caller holds
    // the folder's lock.
    static QStringList recolherAbandonadas(const compat::Handle &pasta);

    // Creates the work folder in the company's folder (`caminho` as
    // configured; `pasta` opened from it). Throws ErroArquivo with the
    // system's reason.
    PublicacaoArquivos(const compat::Handle &pasta, const QString &caminho);
    // Removes the work folder, with whatever it holds, unless published.
    ~PublicacaoArquivos();
    PublicacaoArquivos(const PublicacaoArquivos &) = delete;
    PublicacaoArquivos &operator=(const PublicacaoArquivos &) = delete;

    // Creates the file `nome` in the work folder, to be written and
    // included. Throws ErroArquivo naming its final path.
    compat::Handle criar(const QString &nome);
    // Where it goes: the folder as configured, a separator unless the folder
    // is empty or ends with one, the name.
    QString caminhoFinal(const QString &nome) const;

    // A file written completely through criar() and flushed to the disk.
    void incluir(const QString &nome);

    // The company's folder, as configured.
    const QString &pasta() const { return m_caminho; }

    // Told the final path of each file right after its rename, while
    // encerrarTodas() waits: whoever reports what was published learns of
    // every file put in place, also when the process is ended right after.
    std::function<void(const QString &caminhoFinal)> aoPublicar;

    // Renames every file included onto its final name, in the order
    // included, and removes the work folder. Throws ErroArquivo when a file
    // cannot be put in place: nothing is published when the first rename
    // fails; when a later one fails the message names what was and was not
    // published, and the rest waits for the next run of the folder.
    void publicar();
    // The final paths of the files put in place so far.
    const QStringList &publicados() const { return m_publicados; }

    // The last resort of a run past its time limit, from another thread:
    // waits for renames under way, then discards every work folder of the
    // process and refuses any publication from then on.
    static void encerrarTodas();

private:
    void descartar();

    const compat::Handle &m_pasta;
    QString m_caminho;        // the company's folder, as configured
    QString m_nomeTrabalho;   // the work folder's name in it
    compat::Handle m_trabalho;
    QStringList m_nomes;      // included, in order
    QStringList m_publicados; // final paths put in place
    bool m_publicada = false; // its renames began: what is left waits for the next run
    bool m_descartada = false;
};
