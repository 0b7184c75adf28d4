#include "PublicacaoArquivos.h"

#include "ErroArquivo.h"
#include "Process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <optional>

const QString PublicacaoArquivos::PrefixoPasta = QStringLiteral(".neogrid-virivovo-");
const QString PublicacaoArquivos::ListaPublicacao = QStringLiteral("publicar");
const QString PublicacaoArquivos::Marca = QStringLiteral(".marca-neogrid-virivovo");

namespace {

// The publications of this process, for the stop of a run past its time
// limit (another thread); files are made and renamed under the same mutex.
QMutex g_mutex;
QSet<PublicacaoArquivos *> g_ativas;
bool g_encerradas = false;

constexpr int LetrasDoNome = 6;
// The list's first line: a list in any other form (an earlier version's)
// proves nothing and is discarded.
const QByteArray CabecalhoLista = QByteArrayLiteral("neogrid-virivovo publicar 3");
constexpr qint64 TamanhoMaximoLista = 64 * 1024;
// The mark's first line, and its size at most.
const QByteArray CabecalhoMarca = QByteArrayLiteral("neogrid-virivovo pasta de trabalho 1");
constexpr qint64 TamanhoMaximoMarca = 64 * 1024;
// The before-image of a final name, in the work folder: a name that no
// final name can be (those never begin with ".").
const QString PrefixoAnterior = QStringLiteral(".anterior.");

QString mostrar(const QString &caminho)
{
    return QDir::toNativeSeparators(caminho);
}

QString caminhoEm(const compat::Handle &pasta, const QString &nome)
{
    return mostrar(QDir(pasta.path()).filePath(nome));
}

// The folder as configured, a separator unless it is empty or ends with
// one, the name.
QString juntar(const QString &pasta, const QString &nome)
{
    if (pasta.isEmpty() || pasta.endsWith(QDir::separator()) || pasta.endsWith(QLatin1Char('/')))
        return pasta + nome;
    return pasta + QDir::separator() + nome;
}

// A name of the folder itself: no separator, no "." or "..", not hidden,
// nothing that would break a line of the list or of a message.
bool nomeSimples(const QString &nome)
{
    if (nome.isEmpty() || nome.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : nome)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('\t')
            || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    return true;
}

QString anterior(const QString &nome)
{
    return PrefixoAnterior + nome;
}

// A name a work folder's mark may list: a file of the run, a
// before-image, the list.
bool nomeDaMarca(const QString &nome)
{
    return nomeSimples(nome) || (nome.startsWith(PrefixoAnterior) && nomeSimples(nome.mid(PrefixoAnterior.size())));
}

QByteArray identidade(const compat::FileIdentity &id)
{
    return QByteArray::number(id.device) + ':' + QByteArray::number(id.file);
}

// What a name of the company's folder was when the list was written: "-"
// for nothing, otherwise its kind, identity, size and modification time.
// The same text later means nothing was put there since.
QByteArray estado(const compat::EntryStatus &st)
{
    using Kind = compat::EntryStatus::Kind;
    if (st.kind == Kind::Missing)
        return QByteArrayLiteral("-");
    const char tipo = st.kind == Kind::File ? 'F' : st.kind == Kind::Link ? 'L' : st.kind == Kind::Folder ? 'D' : 'O';
    return QByteArray(1, tipo) + ':' + identidade(st.identity) + ':' + QByteArray::number(st.size) + ':'
        + QByteArray::number(st.modifiedNs);
}

const QByteArray Nada = QByteArrayLiteral("-");

// One file of a publication, as its list keeps it.
struct ItemLista
{
    QString nome;
    QByteArray arquivo; // the work file's state (a rename keeps it)
    QByteArray antes;   // the final name's state when the list was written
    bool imagem = false; // the earlier file is kept in the work folder (its before-image)
};

// The mark of a new work folder: its name and identity, the account, the
// process and the start; the names the run puts in it follow, one a line.
QByteArray textoDaMarca(const QString &nome, const compat::EntryStatus &trabalho)
{
    return CabecalhoMarca + "\npasta\t" + nome.toUtf8() + "\nidentidade\t" + identidade(trabalho.identity)
        + "\nconta\t" + compat::accountId().toUtf8() + "\nmaquina\t" + QSysInfo::machineHostName().toUtf8()
        + "\nprocesso\t" + QByteArray::number(QCoreApplication::applicationPid()) + "\ninicio\t"
        + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + '\n';
}

// The names listed by the mark of the work folder `nome` (opened as
// `trabalho`), when it is a mark this account wrote into this very folder:
// a file of the account, in the form above, naming the folder, its
// identity and the account. Empty optional otherwise.
std::optional<QStringList> lerMarca(const compat::Handle &trabalho, const QString &nome)
{
    const compat::EntryStatus st = compat::statusAt(trabalho, PublicacaoArquivos::Marca);
    if (st.kind != compat::EntryStatus::Kind::File || !st.ownedByMe)
        return std::nullopt;
    QByteArray bytes;
    bool ausente = false;
    compat::SystemError erro;
    if (!compat::readFileAt(trabalho, PublicacaoArquivos::Marca, TamanhoMaximoMarca, &bytes, &ausente, &erro))
        return std::nullopt;
    QList<QByteArray> linhas = bytes.split('\n');
    if (linhas.size() < 8 || linhas.first() != CabecalhoMarca)
        return std::nullopt;
    QMap<QByteArray, QByteArray> campos;
    QStringList nomes;
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QByteArray &linha = linhas.at(i);
        if (linha.isEmpty())
            continue; // the last line's end, or a name being added when the run was killed
        const qsizetype tab = linha.indexOf('\t');
        if (tab <= 0)
            return std::nullopt;
        const QByteArray chave = linha.left(tab);
        const QByteArray valor = linha.mid(tab + 1);
        if (chave == "arquivo") {
            const QString n = QString::fromUtf8(valor);
            if (!nomeDaMarca(n) && n != PublicacaoArquivos::ListaPublicacao)
                return std::nullopt;
            nomes << n;
        } else if (!campos.contains(chave)) {
            campos.insert(chave, valor);
        } else {
            return std::nullopt;
        }
    }
    if (campos.value("pasta") != nome.toUtf8()
        || campos.value("identidade") != identidade(compat::statusOf(trabalho).identity)
        || campos.value("conta") != compat::accountId().toUtf8())
        return std::nullopt;
    return nomes;
}

// Removes the work folder `nome` of `pasta`: the names its mark lists,
// then the mark, then the folder, which is left when anything else is in
// it. False, with why, when something could not be removed.
bool removerTrabalho(const compat::Handle &pasta, const QString &nome, QStringList nomes, compat::SystemError *erro)
{
    {
        compat::Handle trabalho = compat::openFolderAt(pasta, nome, erro);
        if (!trabalho.isValid())
            return false;
        nomes.removeDuplicates();
        // The mark last: a removal cut short leaves it naming what is left.
        nomes.removeAll(PublicacaoArquivos::Marca);
        nomes << PublicacaoArquivos::Marca;
        for (const QString &n : std::as_const(nomes)) {
            const compat::EntryStatus st = compat::statusAt(trabalho, n);
            if (st.kind != compat::EntryStatus::Kind::File && st.kind != compat::EntryStatus::Kind::Link)
                continue; // never made, or not a file of the run (a folder stays)
            if (!compat::removeFileAt(trabalho, n, erro))
                return false;
        }
    } // closed before it is removed: on Windows an open folder cannot be
    return compat::removeEmptyFolderAt(pasta, nome, erro);
}

// The list of renames, complete on disk before the first of them: a line
// per file, its name, its state (a rename keeps it: identity, size and
// modification time), what its final name was then, and whether its
// earlier file is kept in the work folder.
void gravarLista(const compat::Handle &pasta, const compat::Handle &trabalho, QList<ItemLista> &itens)
{
    QByteArray bytes = CabecalhoLista + '\n';
    for (ItemLista &item : itens) {
        const compat::EntryStatus arquivo = compat::statusAt(trabalho, item.nome);
        if (arquivo.kind != compat::EntryStatus::Kind::File)
            throw ErroArquivo(QStringLiteral("O arquivo %1 sumiu da pasta de trabalho.").arg(caminhoEm(trabalho, item.nome)));
        item.arquivo = estado(arquivo);
        bytes += item.nome.toUtf8() + '\t' + item.arquivo + '\t' + item.antes + '\t' + (item.imagem ? "I" : "-") + '\n';
    }
    compat::SystemError erro;
    compat::Handle lista = compat::createFileAt(trabalho, PublicacaoArquivos::ListaPublicacao, &erro);
    if (!lista.isValid() || !compat::writeAll(lista, bytes, &erro) || !compat::syncHandle(lista, &erro))
        throw ErroArquivo(QStringLiteral("Não foi possível gravar na pasta %1: %2").arg(mostrar(pasta.path()), erro.text()));
    // The before-images' names and the list's, on the disk before any rename.
    compat::syncFolder(trabalho);
}

// The list as written by gravarLista; false when it is in any other form.
bool lerLista(const QByteArray &bytes, QList<ItemLista> *itens)
{
    QList<QByteArray> linhas = bytes.split('\n');
    if (linhas.size() < 2 || linhas.first() != CabecalhoLista || !linhas.last().isEmpty())
        return false;
    linhas.removeLast();
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QList<QByteArray> campos = linhas.at(i).split('\t');
        if (campos.size() != 4 || (campos.at(3) != "I" && campos.at(3) != "-"))
            return false;
        const QString nome = QString::fromUtf8(campos.at(0));
        if (!nomeSimples(nome) || nome.toUtf8() != campos.at(0))
            return false;
        itens->append(ItemLista{nome, campos.at(1), campos.at(2), campos.at(3) == "I"});
    }
    return true;
}

// The first final name the system would not let the run replace, with why.
std::optional<std::pair<QString, compat::ReplaceRefusal>> recusada(const compat::Handle &pasta, const QStringList &nomes)
{
    for (const QString &nome : nomes) {
        const compat::ReplaceRefusal recusa = compat::replaceRefusal(pasta, nome);
        if (recusa.refused())
            return std::pair{nome, recusa};
    }
    return std::nullopt;
}

// Gives the names done back what they held before, the last done first:
// the before-image, or nothing where there was nothing. A name that no
// longer holds the file the run put there is not the run's to undo. Returns
// the names that still hold the run's file, each with why.
QStringList desfazer(const compat::Handle &pasta, const compat::Handle &trabalho, const QList<ItemLista> &feitos)
{
    QStringList restantes;
    for (auto it = feitos.crbegin(); it != feitos.crend(); ++it) {
        const ItemLista &item = *it;
        if (estado(compat::statusAt(pasta, item.nome)) != item.arquivo)
            continue;
        compat::SystemError erro;
        bool ok = false;
        if (item.imagem)
            ok = compat::renameAt(trabalho, anterior(item.nome), pasta, item.nome, &erro);
        else if (item.antes == Nada)
            ok = compat::removeFileAt(pasta, item.nome, &erro);
        else
            erro = compat::SystemError(0, QStringLiteral("o anterior não pôde ser guardado"));
        if (!ok)
            restantes << QStringLiteral("%1 (%2)").arg(item.nome, erro.text());
    }
    compat::syncFolder(pasta);
    return restantes;
}

// Renames `itens` from the work folder onto the company's folder, in
// order, each with what the file it replaces lends it (takeModeAndGroup).
// `feitos` gets each one done, and `aoPublicar` is told of it. Returns the
// name whose rename failed with why, or nothing when every one is done.
std::optional<std::pair<QString, QString>> renomear(const compat::Handle &pasta, const compat::Handle &trabalho,
                                                    const QList<ItemLista> &itens, QList<ItemLista> &feitos,
                                                    const std::function<void(const QString &)> &aoPublicar = {})
{
    for (const ItemLista &item : itens) {
        compat::SystemError erro;
        {
            // Set on the file itself, opened without following a link.
            const compat::Handle novo = compat::openFileAt(trabalho, item.nome, &erro);
            if (novo.isValid())
                compat::takeModeAndGroup(novo, pasta, item.nome);
        }
        if (!compat::renameAt(trabalho, item.nome, pasta, item.nome, &erro))
            return std::pair{item.nome, erro.text()};
        feitos << item;
        if (aoPublicar)
            aoPublicar(item.nome);
    }
    compat::syncFolder(pasta);
    return std::nullopt;
}

QStringList nomesDe(const QList<ItemLista> &itens)
{
    QStringList nomes;
    for (const ItemLista &item : itens)
        nomes << item.nome;
    return nomes;
}

// Removes a work folder of this account whose publication is dealt with;
// what cannot be removed is told, and stops nothing: the list left there
// is dealt with again, to the same end, by the next run.
QString remover(const compat::Handle &pasta, const QString &nome, const QStringList &nomes)
{
    compat::SystemError erro;
    if (removerTrabalho(pasta, nome, nomes, &erro))
        return QString();
    return QStringLiteral(" A pasta de trabalho %1 não pôde ser removida: %2.").arg(caminhoEm(pasta, nome), erro.text());
}

// How the names of an interrupted publication stand now.
struct Situacao
{
    QList<ItemLista> pendentes; // still waiting in the work folder, their final names as they were
    QList<ItemLista> feitos;    // holding the very file the list renamed there
    QString mudou;              // a name that got something else since, or empty
    bool desfazendo = false;    // a name got its earlier file back: it was being undone
};

Situacao situacao(const compat::Handle &pasta, const compat::Handle &trabalho, const QList<ItemLista> &itens)
{
    Situacao s;
    for (const ItemLista &item : itens) {
        const QByteArray aguardando = estado(compat::statusAt(trabalho, item.nome));
        const QByteArray final = estado(compat::statusAt(pasta, item.nome));
        if (aguardando == item.arquivo && final == item.antes)
            s.pendentes << item;
        else if (final == item.arquivo)
            s.feitos << item;
        else if (aguardando == Nada && final == item.antes)
            s.desfazendo = true;
        else if (s.mudou.isEmpty())
            s.mudou = item.nome;
    }
    return s;
}

// An interrupted publication undone: the names it had put in place get
// their earlier files back. Throws when one cannot be given back by a
// rename that failed (the work folder stays for the next run).
QString desfazerInterrompida(const compat::Handle &pasta, const compat::Handle &trabalho, const QString &mostrada,
                             const QList<ItemLista> &feitos, const QString &porque)
{
    const QStringList restantes = desfazer(pasta, trabalho, feitos);
    QString nota = QStringLiteral("Publicação interrompida em %1 desfeita sem completar, porque %2: os arquivos que "
                                  "ela já tinha posto no lugar voltaram a ser os anteriores")
                       .arg(mostrada, porque);
    if (restantes.isEmpty())
        return nota + QLatin1Char('.');
    // A file without its earlier one kept stays; any other means a
    // rename that failed, to be tried again.
    for (const QString &r : restantes)
        if (!r.contains(QStringLiteral("(o anterior não pôde ser guardado)")))
            throw ErroArquivo(QStringLiteral("A publicação interrompida em %1 não pôde ser desfeita: %2. Nada foi "
                                             "publicado nesta pasta.")
                                  .arg(mostrada, restantes.join(QStringLiteral(", "))));
    return nota + QStringLiteral(", menos %1, que ficou.").arg(restantes.join(QStringLiteral(", ")));
}

// One work folder of this account left by a killed run, dealt with.
QString recolher(const compat::Handle &pasta, const QString &nome, const compat::EntryStatus &st)
{
    const QString mostrada = caminhoEm(pasta, nome);
    compat::SystemError erro;
    // Closed before the folder is removed: on Windows a folder that is open
    // cannot be removed.
    compat::Handle trabalho = compat::openFolderAt(pasta, nome, &erro);
    if (!trabalho.isValid() || compat::statusOf(trabalho).identity != st.identity)
        throw ErroArquivo(QStringLiteral("A publicação interrompida em %1 não pôde ser aberta: %2. Nada foi publicado "
                                         "nesta pasta.")
                              .arg(mostrada, erro.isError() ? erro.text() : QStringLiteral("ela mudou ao ser aberta")));
    const std::optional<QStringList> marcados = lerMarca(trabalho, nome);
    if (!marcados) {
        // Killed between making it and marking it: a folder that holds
        // nothing, or only a mark of this account cut short, is removed,
        // since nothing is lost with it.
        const QStringList dentro = compat::entriesOf(trabalho);
        const compat::EntryStatus marca = compat::statusAt(trabalho, PublicacaoArquivos::Marca);
        const bool soAMarca = dentro == QStringList{PublicacaoArquivos::Marca}
            && marca.kind == compat::EntryStatus::Kind::File && marca.ownedByMe;
        if (soAMarca)
            compat::removeFileAt(trabalho, PublicacaoArquivos::Marca, &erro);
        trabalho.close();
        if ((dentro.isEmpty() || soAMarca) && compat::removeEmptyFolderAt(pasta, nome, &erro))
            return QStringLiteral("Pasta de trabalho vazia de uma geração interrompida removida: %1").arg(mostrada);
        return QStringLiteral("%1 não é uma pasta de trabalho de uma geração (ela não tem a marca de uma): deixada "
                              "como está.")
            .arg(mostrada);
    }
    QByteArray bytes;
    bool semLista = false;
    if (!compat::readFileAt(trabalho, PublicacaoArquivos::ListaPublicacao, TamanhoMaximoLista, &bytes, &semLista, &erro)) {
        if (!semLista)
            throw ErroArquivo(QStringLiteral("A lista da publicação interrompida em %1 não pôde ser lida: %2. Nada foi "
                                             "publicado nesta pasta.")
                                  .arg(mostrada, erro.text()));
        // Killed before its renames: nothing of it was published.
        trabalho.close();
        return QStringLiteral("Pasta de trabalho de uma geração interrompida removida: %1").arg(mostrada)
            + remover(pasta, nome, *marcados);
    }
    QList<ItemLista> itens;
    if (!lerLista(bytes, &itens)) {
        trabalho.close();
        return QStringLiteral("Publicação interrompida em %1 descartada sem completar, porque a lista dela não está na "
                              "forma desta versão: arquivos mais novos podem ter sido publicados depois dela.")
                   .arg(mostrada)
            + remover(pasta, nome, *marcados);
    }
    Situacao s = situacao(pasta, trabalho, itens);
    QString nota;
    if (s.desfazendo) {
        nota = desfazerInterrompida(pasta, trabalho, mostrada, s.feitos, QStringLiteral("ela estava sendo desfeita"));
    } else if (!s.mudou.isEmpty()) {
        nota = desfazerInterrompida(pasta, trabalho, mostrada, s.feitos, QStringLiteral("%1 mudou depois dela").arg(s.mudou));
    } else {
        const auto recusa = recusada(pasta, nomesDe(s.pendentes));
        const auto falha = recusa ? std::nullopt : renomear(pasta, trabalho, s.pendentes, s.feitos);
        if (recusa) {
            nota = desfazerInterrompida(pasta, trabalho, mostrada, s.feitos,
                                        QStringLiteral("%1 não pode ser substituído: %2")
                                            .arg(recusa->first, recusa->second.reason));
        } else if (falha) {
            nota = desfazerInterrompida(pasta, trabalho, mostrada, s.feitos,
                                        QStringLiteral("%1 não pôde ser posto no lugar: %2").arg(falha->first, falha->second));
        } else if (s.pendentes.isEmpty()) {
            nota = QStringLiteral("Pasta de trabalho de uma publicação já completa removida: %1").arg(mostrada);
        } else {
            nota = QStringLiteral("Publicação interrompida completada em %1: %2")
                       .arg(mostrar(pasta.path()), nomesDe(s.pendentes).join(QStringLiteral(", ")));
        }
    }
    trabalho.close();
    return nota + remover(pasta, nome, *marcados);
}

} // namespace

bool PublicacaoArquivos::nomeDeTrabalho(const QString &nome)
{
    if (nome.size() != PrefixoPasta.size() + LetrasDoNome || !nome.startsWith(PrefixoPasta))
        return false;
    for (qsizetype i = PrefixoPasta.size(); i < nome.size(); ++i) {
        const char16_t c = nome.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

QStringList PublicacaoArquivos::recolherAbandonadas(const compat::Handle &pasta)
{
    QStringList notas;
    QStringList nomes = compat::entriesOf(pasta);
    nomes.sort();
    for (const QString &nome : std::as_const(nomes)) {
        if (!nomeDeTrabalho(nome))
            continue;
        const compat::EntryStatus st = compat::statusAt(pasta, nome);
        const QString mostrada = caminhoEm(pasta, nome);
        if (st.kind == compat::EntryStatus::Kind::Missing)
            continue;
        if (st.kind != compat::EntryStatus::Kind::Folder) {
            // Not made by a run: nothing to complete, and not ours to remove.
            notas << QStringLiteral("%1 não é uma pasta de trabalho de uma geração: deixada como está.").arg(mostrada);
            continue;
        }
        if (!st.ownedByMe)
            throw ErroArquivo(QStringLiteral("A publicação interrompida em %1 pertence a outra conta: esta geração não "
                                             "pode completá-la nem removê-la, e nada foi publicado nesta pasta. Gere "
                                             "com a conta dona dela, ou remova-a.")
                                  .arg(mostrada));
        if (!st.privateToMe) {
            // A run makes its work folder private; this one is someone's own.
            notas << QStringLiteral("%1 não é uma pasta de trabalho de uma geração (ela não é privada): deixada como "
                                    "está.")
                         .arg(mostrada);
            continue;
        }
        notas << recolher(pasta, nome, st);
    }
    return notas;
}

PublicacaoArquivos::PublicacaoArquivos(const compat::Handle &pasta, const QString &caminho)
    : m_pasta(pasta), m_caminho(caminho)
{
    static const char letras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    compat::SystemError erro;
    for (int tentativa = 0; tentativa < 100 && !m_trabalho.isValid(); ++tentativa) {
        QString nome = PrefixoPasta;
        for (int i = 0; i < LetrasDoNome; ++i)
            nome += QLatin1Char(letras[QRandomGenerator::system()->bounded(int(sizeof letras) - 1)]);
        bool existe = false;
        if (!compat::makePrivateFolderAt(pasta, nome, &existe, &erro)) {
            if (existe)
                continue;
            break;
        }
        m_nomeTrabalho = nome;
        m_trabalho = compat::openFolderAt(pasta, nome, &erro);
        if (!m_trabalho.isValid())
            break;
        // Marked first: a folder without this run's mark is never emptied.
        m_marca = compat::createFileAt(m_trabalho, Marca, &erro);
        if (!m_marca.isValid()
            || !compat::writeAll(m_marca, textoDaMarca(nome, compat::statusOf(m_trabalho)), &erro)) {
            // Closed before it is removed: Windows removes no open file.
            m_marca.close();
            compat::SystemError semUso;
            compat::removeFileAt(m_trabalho, Marca, &semUso);
            m_trabalho.close();
            compat::removeEmptyFolderAt(pasta, nome, &semUso);
            m_nomeTrabalho.clear();
            break;
        }
    }
    if (!m_trabalho.isValid())
        throw ErroArquivo(QStringLiteral("Não foi possível gravar na pasta %1: %2").arg(mostrar(pasta.path()), erro.text()));
    QMutexLocker trava(&g_mutex);
    if (g_encerradas) {
        descartar();
        throw ErroArquivo(QStringLiteral("A geração foi interrompida."));
    }
    g_ativas.insert(this);
}

PublicacaoArquivos::~PublicacaoArquivos()
{
    QMutexLocker trava(&g_mutex);
    g_ativas.remove(this);
    // A publication that stopped half-way keeps its list and the rest of
    // its files for the next run of the folder.
    if (!m_publicada && !m_descartada)
        descartar();
}

void PublicacaoArquivos::anotar(const QString &nome)
{
    compat::SystemError erro;
    if (!compat::writeAll(m_marca, QByteArrayLiteral("arquivo\t") + nome.toUtf8() + '\n', &erro))
        throw ErroArquivo(QStringLiteral("Não foi possível gravar na pasta %1: %2").arg(mostrar(m_pasta.path()), erro.text()));
    m_anotados << nome;
}

compat::Handle PublicacaoArquivos::criar(const QString &nome)
{
    QMutexLocker trava(&g_mutex);
    if (g_encerradas)
        throw ErroArquivo(QStringLiteral("A geração foi interrompida."));
    compat::SystemError erro;
    compat::Handle arquivo;
    if (nomeSimples(nome)) {
        anotar(nome);
        arquivo = compat::createFileAt(m_trabalho, nome, &erro);
    }
    if (!arquivo.isValid())
        throw ErroArquivo(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                              .arg(mostrar(caminhoFinal(nome)),
                                   erro.isError() ? erro.text() : QStringLiteral("o nome não é de um arquivo da pasta")));
    return arquivo;
}

QString PublicacaoArquivos::caminhoFinal(const QString &nome) const
{
    return juntar(m_caminho, nome);
}

void PublicacaoArquivos::incluir(const QString &nome)
{
    m_nomes << nome;
}

void PublicacaoArquivos::publicar()
{
    QMutexLocker trava(&g_mutex);
    if (g_encerradas)
        throw ErroArquivo(QStringLiteral("A geração foi interrompida."));
    if (const auto recusa = recusada(m_pasta, m_nomes))
        throw ErroArquivo(QStringLiteral("Não foi possível pôr o arquivo %1 no lugar: %2. Nenhum arquivo foi "
                                         "substituído; %3.")
                              .arg(mostrar(caminhoFinal(recusa->first)), recusa->second.reason, recusa->second.remedy));

    // Each earlier file kept as a second name in the work folder: a hard
    // link, or a copy where the file system has none (or will not link a
    // file of another account).
    QList<ItemLista> itens;
    for (const QString &nome : std::as_const(m_nomes)) {
        const compat::EntryStatus st = compat::statusAt(m_pasta, nome);
        ItemLista item{nome, QByteArray(), estado(st), false};
        if (st.kind == compat::EntryStatus::Kind::File || st.kind == compat::EntryStatus::Kind::Link) {
            compat::SystemError erro;
            anotar(anterior(nome));
            item.imagem = compat::linkAt(m_pasta, nome, m_trabalho, anterior(nome), &erro);
            if (!item.imagem && st.kind == compat::EntryStatus::Kind::File) {
                item.imagem = compat::copyFileAt(m_pasta, nome, m_trabalho, anterior(nome), &erro);
                if (!item.imagem)
                    compat::removeFileAt(m_trabalho, anterior(nome), &erro);
            }
        }
        itens << item;
    }
    // A name whose earlier file could not be kept goes last: one such name
    // still leaves the set all old or all new.
    std::stable_partition(itens.begin(), itens.end(),
                          [](const ItemLista &item) { return item.imagem || item.antes == Nada; });
    anotar(ListaPublicacao);
    gravarLista(m_pasta, m_trabalho, itens);

    // From the first rename on, what is left when the process ends here is
    // the next run's to complete or undo.
    m_publicada = true;
    QList<ItemLista> feitos;
    const std::optional<std::pair<QString, QString>> falha =
        renomear(m_pasta, m_trabalho, itens, feitos, [this](const QString &nome) {
            m_publicados << caminhoFinal(nome);
            if (aoPublicar)
                aoPublicar(caminhoFinal(nome));
        });
    if (!falha) {
        // Every file in place: the earlier ones go with the work folder.
        compat::SystemError erro;
        m_trabalho.close();
        m_marca.close();
        removerTrabalho(m_pasta, m_nomeTrabalho, m_anotados, &erro);
        return;
    }

    QString texto = QStringLiteral("Não foi possível pôr o arquivo %1 no lugar: %2.")
                        .arg(mostrar(caminhoFinal(falha->first)), falha->second);
    const QStringList restantes = desfazer(m_pasta, m_trabalho, feitos);
    if (restantes.isEmpty()) {
        m_publicados.clear();
        if (aoDesfazer)
            aoDesfazer();
        descartar();
        if (feitos.isEmpty())
            texto += QStringLiteral(" Nenhum arquivo foi substituído.");
        else
            texto += QStringLiteral(" Os que já tinham sido postos no lugar (%1) voltaram a ser os anteriores: a "
                                    "pasta tem o conjunto anterior inteiro.")
                         .arg(nomesDe(feitos).join(QStringLiteral(", ")));
        throw ErroArquivo(texto);
    }
    // What could not be given back stays published; the list waits for
    // the next run of the folder, which completes or undoes the rest.
    QStringList ainda;
    for (const ItemLista &item : std::as_const(feitos))
        if (estado(compat::statusAt(m_pasta, item.nome)) == item.arquivo)
            ainda << caminhoFinal(item.nome);
    m_publicados = ainda;
    throw ErroArquivo(texto + QStringLiteral(" Os anteriores não puderam ser devolvidos a %1: a próxima geração desta "
                                             "pasta completará ou desfará esta publicação.")
                                  .arg(restantes.join(QStringLiteral(", "))));
}

void PublicacaoArquivos::encerrarTodas()
{
    QMutexLocker trava(&g_mutex);
    g_encerradas = true;
    for (PublicacaoArquivos *p : std::as_const(g_ativas))
        if (!p->m_publicada)
            p->descartar();
}

void PublicacaoArquivos::descartar()
{
    compat::SystemError erro;
    m_trabalho.close();
    m_marca.close();
    if (!m_nomeTrabalho.isEmpty())
        removerTrabalho(m_pasta, m_nomeTrabalho, m_anotados, &erro);
    m_descartada = true;
}
