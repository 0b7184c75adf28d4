#include "widgets/ErrorReport.h"

#include "db/DbError.h"
#include "widgets/DataControls.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QDebug>
#include <QRegularExpression>

namespace ui {

namespace {

// How the active window names the field bound to a column; empty when none is.
QString fieldLabelOf(const QString &column)
{
    QWidget *window = QApplication::activeModalWidget();
    if (window == nullptr)
        window = QApplication::activeWindow();
    if (window == nullptr || column.isEmpty())
        return QString();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const auto *link = dynamic_cast<const TFieldDataLink *>(w);
        if (link == nullptr || link->FieldName().compare(column, Qt::CaseInsensitive) != 0)
            continue;
        QString label = labelOf(w);
        if (label.isEmpty())
            if (const auto *box = qobject_cast<const QAbstractButton *>(w))
                label = box->text().remove(QLatin1Char('&'));
        return label;
    }
    return QString();
}

// PostgreSQL does not name the column of a text too long, only its length:
// the fields of the active window whose text is longer than that are named.
QString fieldLabelsLongerThan(int length)
{
    QWidget *window = QApplication::activeModalWidget();
    if (window == nullptr)
        window = QApplication::activeWindow();
    if (window == nullptr || length <= 0)
        return QString();
    QStringList labels;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const auto *link = dynamic_cast<const TFieldDataLink *>(w);
        const db::Field *field = link != nullptr ? link->field() : nullptr;
        if (field == nullptr || field->dataType() != db::FieldType::Text || field->isNull()
            || field->asString().size() <= length)
            continue;
        const QString label = labelOf(w);
        if (!label.isEmpty() && !labels.contains(label))
            labels << label;
    }
    return labels.join(QStringLiteral(" ou "));
}

// A value the server refused to store, told in Portuguese; empty for any
// other failure. Oracle names the column in some of these messages
// ("SCHEMA"."TABLE"."COLUMN"), PostgreSQL in others (column "name").
QString refusedValue(const QString &server)
{
    static const QRegularExpression oracle(QStringLiteral("ORA-(\\d{5})"));
    static const QRegularExpression postgres(QStringLiteral("\\((\\d\\d[0-9A-Z]{3})\\)"));
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\"\\s*(?:\\)|\\(actual|to NULL|$)"));
    static const QRegularExpression pgColumn(QStringLiteral("column \"([^\"]+)\""));
    const QString ora = oracle.match(server).captured(1);
    const QString state = postgres.match(server).captured(1);
    enum { None, TooLong, TooLarge, Missing } kind = None;
    if (ora == QLatin1String("12899") || state == QLatin1String("22001"))
        kind = TooLong;
    else if (ora == QLatin1String("01438") || state == QLatin1String("22003"))
        kind = TooLarge;
    else if (ora == QLatin1String("01400") || ora == QLatin1String("01407") || state == QLatin1String("23502"))
        kind = Missing;
    if (kind == None)
        return QString();
    const QString column = !ora.isEmpty() ? quoted.match(server).captured(1) : pgColumn.match(server).captured(1);
    QString field = fieldLabelOf(column);
    if (field.isEmpty())
        field = column;
    static const QRegularExpression pgLength(QStringLiteral("character varying\\((\\d+)\\)"));
    if (field.isEmpty() && kind == TooLong)
        field = fieldLabelsLongerThan(pgLength.match(server).captured(1).toInt());
    QString what;
    switch (kind) {
    case TooLong:
        what = field.isEmpty() ? QStringLiteral("um texto informado é mais longo do que o campo aceita.")
                               : QStringLiteral("o texto informado em %1 é mais longo do que o campo aceita.").arg(field);
        break;
    case TooLarge:
        what = field.isEmpty() ? QStringLiteral("um número informado é maior do que o campo aceita.")
                               : QStringLiteral("o número informado em %1 é maior do que o campo aceita.").arg(field);
        break;
    default:
        what = field.isEmpty() ? QStringLiteral("um campo obrigatório ficou sem valor.")
                               : QStringLiteral("o campo %1 precisa de um valor.").arg(field);
        break;
    }
    return QStringLiteral("O banco de dados recusou a gravação: %1\r\rMensagem do servidor: %2").arg(what, server);
}

} // namespace

QString exceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const db::SessionLost &e) {
        return e.report();
    } catch (const db::DbError &e) {
        const QString refused = refusedValue(e.message());
        return refused.isEmpty() ? e.message() : refused;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

void reportException(std::exception_ptr error)
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const db::Abort &) {
        return; // the handler refused in silence; its message, if any, was shown
    } catch (...) {
    }
    const QString message = exceptionMessage(error);
    try {
        dialogs().messageBox(MsgType::Error, message, Buttons::Ok);
    } catch (...) {
        // The error box itself failed: the message must still go somewhere.
        qCritical("%s", qUtf8Printable(message));
    }
}

} // namespace ui
