#include "ExportFixture.h"

#include "data/HostProgram.h"
#include "db/FormatSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

[[noreturn]] void falhar(const QString &o_que)
{
    // Called from constructors, where QVERIFY cannot be used.
    qFatal("%s", qPrintable(o_que));
}

// The first line that differs, as a failure message.
QString primeiraDiferenca(const QByteArray &atual, const QByteArray &esperado)
{
    const QList<QByteArray> a = atual.split('\n');
    const QList<QByteArray> e = esperado.split('\n');
    for (int i = 0; i < qMax(a.size(), e.size()); ++i) {
        const QByteArray la = a.value(i), le = e.value(i);
        if (la != le)
            return QStringLiteral("line %1\n   actual: %2\n expected: %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(la.toPercentEncoding(" ;:,./-_()")),
                     QString::fromUtf8(le.toPercentEncoding(" ;:,./-_()")));
    }
    return QStringLiteral("files differ");
}

} // namespace

const QStringList &ExportFixture::tipos()
{
    static const QStringList t = {QStringLiteral("CADPROD"), QStringLiteral("CADSITE"), QStringLiteral("POSESTQ"),
                                  QStringLiteral("SELLOUT"), QStringLiteral("PDVS"), QStringLiteral("SELLOUTALL")};
    return t;
}

QString ExportFixture::nomeArquivo(const QString &prefixo, const QString &tipo)
{
    return QStringLiteral("%1_ACC_%2_20240131.txt").arg(prefixo, tipo);
}

QString ExportFixture::esperado(const QString &nome)
{
    return QStringLiteral(NEOGRID_SOURCE_DIR "/tests/expected/export/") + nome;
}

bool ExportFixture::conferir(const QString &atual, const QString &nome, QString *diferenca)
{
    return conferirCom(atual, esperado(nome), diferenca);
}

bool ExportFixture::conferirCom(const QString &atual, const QString &caminhoEsperado, QString *diferenca)
{
    QFile escrito(atual);
    if (!escrito.open(QIODevice::ReadOnly)) {
        *diferenca = QStringLiteral("%1 was not written").arg(atual);
        return false;
    }
    const QByteArray bytes = escrito.readAll();
    QFile arquivoEsperado(caminhoEsperado);
    const bool existe = arquivoEsperado.open(QIODevice::ReadOnly);
    if (existe) {
        const QByteArray esperadoBytes = arquivoEsperado.readAll();
        if (bytes == esperadoBytes)
            return true;
        *diferenca = primeiraDiferenca(bytes, esperadoBytes);
    } else {
        *diferenca = QStringLiteral("%1 does not exist").arg(caminhoEsperado);
    }
    if (qEnvironmentVariable("NEOGRID_UPDATE_EXPECTED") != QLatin1String("1"))
        return false;
    QSaveFile novo(caminhoEsperado);
    if (!novo.open(QIODevice::WriteOnly) || novo.write(bytes) != bytes.size() || !novo.commit()) {
        *diferenca += QStringLiteral("\n(NEOGRID_UPDATE_EXPECTED: %1 cannot be written: %2)")
                          .arg(caminhoEsperado, novo.errorString());
        return false;
    }
    qInfo("NEOGRID_UPDATE_EXPECTED: %s written anew (%s)", qPrintable(caminhoEsperado),
          qPrintable(existe ? diferenca->section(QLatin1Char('\n'), 0, 0) : QStringLiteral("new")));
    return true;
}

void ExportFixture::usarVirgulaDecimal()
{
    db::FormatSettings::current().decimalSeparator = QLatin1Char(',');
}

QProcessEnvironment ExportFixture::ambienteDoComando()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    return env;
}

QString ExportFixture::comando()
{
    return QStringLiteral(NEOGRID_BINARY_DIR "/neogrid-export");
}

ExecucaoComando ExportFixture::executar(const QStringList &argumentos, const QMap<QString, QString> &ambiente,
                                        const QString &programa)
{
    QProcess p;
    QProcessEnvironment env = ambienteDoComando();
    for (auto it = ambiente.cbegin(); it != ambiente.cend(); ++it)
        env.insert(it.key(), it.value());
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the command must choose offscreen itself
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(programa, argumentos);
    if (!p.waitForFinished(120000))
        p.kill();
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

ExportFixture::ExportFixture(const QString &prefixo)
    : m_db(std::make_unique<TestDb>(prefixo)), m_raiz(std::make_unique<QTemporaryDir>())
{
    m_db->execFile(QStringLiteral(NEOGRID_SOURCE_DIR "/tests/fixtures/export_fixture.sql"));
    if (!m_raiz->isValid())
        falhar(QStringLiteral("cannot create a temporary folder: %1").arg(m_raiz->errorString()));
    if (!recriarPastas())
        falhar(QStringLiteral("cannot create the company folders in %1").arg(raiz()));
    setHostProgramFolderOverride(host());
}

ExportFixture::~ExportFixture()
{
    setHostProgramFolderOverride(QString());
    m_db.reset();
    m_raiz.reset();
}

QString ExportFixture::pasta(int empresa) const
{
    if (empresa == 5)
        return caminho(QStringLiteral("cinco"));
    if (empresa == 123)
        return caminho(QStringLiteral("cento-e-vinte-e-tres"));
    falhar(QStringLiteral("the export fixture has no folder for company %1").arg(empresa));
}

void ExportFixture::definirPasta(int empresa, const QString &pasta) const
{
    QSqlQuery q(m_db->admin());
    q.prepare(QStringLiteral("UPDATE quarv_fis.empresa SET integracao_neogrid_caminho = ? WHERE codigo_empresa = ?"));
    q.addBindValue(pasta);
    q.addBindValue(empresa);
    if (!q.exec())
        throw std::runtime_error(QStringLiteral("cannot set the folder of company %1: %2")
                                     .arg(empresa).arg(q.lastError().text()).toStdString());
}

bool ExportFixture::recriarPastas() const
{
    for (int empresa : {5, 123}) {
        if (!QDir(pasta(empresa)).removeRecursively() || !QDir().mkpath(pasta(empresa)))
            return false;
        definirPasta(empresa, pasta(empresa));
    }
    return true;
}

QString ExportFixture::gravarConfiguracao(const QString &texto, const QString &nome) const
{
    const QString arquivo = caminho(nome);
    QFile f(arquivo);
    const QByteArray bytes = (texto.isNull() ? m_db->settingsText() : texto).toLocal8Bit();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        falhar(QStringLiteral("cannot write %1").arg(arquivo));
    // It holds a password: readable by its owner only, as it should be kept.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return arquivo;
}
