#pragma once

#include "Files.h"

#include <QString>
#include <QStringList>

#include <functional>

// A company's files are published together or not at all. They are written
// into a work folder of the run, made fresh and private inside the
// company's folder (".neogrid-virivovo-" and six letters or digits, mode
// 0700 on POSIX), where nobody else can plant a link or read a half-written
// file; when every one is complete on disk they are renamed onto their
// final names, and a rename replaces a link at that name instead of
// following it. Every step works through the company's folder opened once
// (compat::Handle), never by a path that someone could swap for a link
// meanwhile.
//
// The work folder is the run's own only by its mark (Marca): a file the run
// writes into it first, naming the folder, its identity in the file system,
// the account, the process and the start, and then every name the run puts
// there. Only a folder with this account's mark is ever emptied, and only of
// the names its mark lists; a folder inside is never touched.
//
// Before the first rename, every final name is checked to be one the
// system lets the run replace (publication refused, nothing replaced, when
// one is not), each earlier file is kept as a second name in the work
// folder (its before-image: a hard link, or a copy where the file system has
// none), and the list of the renames ("publicar") is put there. When a
// rename fails, the before-images are put back, so the folder holds the
// earlier set whole. A run killed in the middle of the renames leaves the
// list to the next run of that folder (recolherAbandonadas), which completes
// the set when it can prove that nothing was put at its names since and
// the rest can be put in place, and otherwise puts the before-images back.
// Work folders of another account stop every run of the folder until they
// are dealt with.
class PublicacaoArquivos
{
public:
    static const QString PrefixoPasta;
    static const QString ListaPublicacao;
    static const QString Marca;

    // The exact name of a work folder: the prefix and six letters or digits.
    static bool nomeDeTrabalho(const QString &nome);

    // What killed runs left in the company's folder, dealt with: an
    // interrupted publication of this account is completed when nothing
    // newer was published since and the rest can be put in place, and
    // otherwise undone with its before-images; a work folder of this
    // account without a list is removed. Anything else named like a work
    // folder is left as it is. Returns one line per entry for the
    // notification log. Throws ErroArquivo, and nothing may then be
    // published into the folder, when a work folder belongs to another
    // account or a publication can be neither completed nor undone. The
    // caller holds the folder's lock.
    static QStringList recolherAbandonadas(const compat::Handle &pasta);

    // Creates the work folder in the company's folder (`caminho` as
    // configured; `pasta` opened from it), with its mark. Throws
    // ErroArquivo naming the folder, with the system's reason.
    PublicacaoArquivos(const compat::Handle &pasta, const QString &caminho);
    // Removes the work folder, with the names its mark lists, unless its
    // publication is left for the next run.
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
    // A failure thrown from here is taken as the end of the process there:
    // the rest waits for the next run of the folder.
    std::function<void(const QString &caminhoFinal)> aoPublicar;
    // Told when the files put in place so far have got their earlier ones
    // back (a later rename failed): none of them is published any more.
    std::function<void()> aoDesfazer;

    // Renames every file included onto its final name and removes the work
    // folder. Throws ErroArquivo naming the file and why when a final name
    // cannot be replaced (nothing replaced) or a rename fails (the earlier
    // files put back; where one cannot be, the message says what is left
    // and the rest waits for the next run of the folder).
    void publicar();
    // The final paths of the files put in place and still published.
    const QStringList &publicados() const { return m_publicados; }

    // The last resort of a run past its time limit, from another thread:
    // waits for renames under way, then discards every work folder of the
    // process and refuses any publication from then on.
    static void encerrarTodas();

private:
    // Adds a name the run puts in the work folder to its mark, before it
    // is made there.
    void anotar(const QString &nome);
    void descartar();

    const compat::Handle &m_pasta;
    QString m_caminho;        // the company's folder, as configured
    QString m_nomeTrabalho;   // the work folder's name in it
    compat::Handle m_trabalho;
    compat::Handle m_marca;   // open for the names added
    QStringList m_anotados;   // the names the mark lists
    QStringList m_nomes;      // included, in order
    QStringList m_publicados; // final paths put in place
    bool m_publicada = false; // its renames began: what is left waits for the next run
    bool m_descartada = false;
};
