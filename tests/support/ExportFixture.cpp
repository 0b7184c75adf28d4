#include "ExportFixture.h"

#include "data/HostProgram.h"
#include "db/FormatSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

[[noreturn]] void falhar(const QString &o_que)
{
    // Called from constructors, where QVERIFY cannot be used.
    qFatal("%s", qPrintable(o_que));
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
