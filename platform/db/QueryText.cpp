#include "Query.h"

#include "QtCompat.h"
#include "DbError.h"
#include "FormatSettings.h"
#include "ValueText.h"

#include <QSqlError>
#include <QSqlQuery>

namespace db {

namespace {

// An exact decimal in the server's plain form, "-123.4500" (no exponent, no
// leading zero, a point), written as Field::asString writes it: without the
// fraction's trailing zeros, with the workstation's decimal separator, "0"
// for a negative zero. False for any other form.
bool plainDecimalText(const QString &server, QChar separator, QString *text)
{
    const QChar *c = server.constData();
    const qsizetype n = server.size();
    qsizetype i = (n > 0 && c[0] == QLatin1Char('-')) ? 1 : 0;
    const qsizetype first = i;
    while (i < n && c[i].isDigit() && c[i].unicode() < 128)
        ++i;
    const qsizetype integerDigits = i - first;
    if (integerDigits == 0 || (integerDigits > 1 && c[first] == QLatin1Char('0')))
        return false;
    qsizetype end = i;
    if (i < n) {
        if (c[i] != QLatin1Char('.') || i + 1 == n)
            return false;
        for (qsizetype j = i + 1; j < n; ++j)
            if (!c[j].isDigit() || c[j].unicode() >= 128)
                return false;
        end = n;
        while (c[end - 1] == QLatin1Char('0'))
            --end;
        if (end == i + 1)
            end = i; // only zeros after the point
    }
    *text = server.left(end);
    if (end > i)
        text->replace(i, 1, separator);
    if (*text == QLatin1String("-0"))
        *text = QStringLiteral("0");
    return true;
}

// A value as the driver delivers it, in the text Field::asString gives once
// the field has converted it. Text needs no conversion and the server's
// plain decimals only their trailing zeros dropped; anything else takes the
// field's own conversion, which also reports a value that does not fit.
QString textOf(const QVariant &raw, const Field &field, QChar separator)
{
    if (isNull(raw))
        return QString();
    const bool isString = compat::typeId(raw) == QMetaType::QString;
    switch (field.dataType()) {
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Unknown:
        if (isString)
            return raw.toString();
        break;
    case FieldType::Decimal:
    case FieldType::WideDecimal:
        if (isString) {
            QString text;
            if (plainDecimalText(raw.toString(), separator, &text))
                return text;
        }
        break;
    default:
        break;
    }
    return formatValue(field.convert(raw), field.dataType());
}

} // namespace

void Query::readTextToEnd(const std::function<void(const QStringList &values)> &row)
{
    requireActive();
    const int n = fieldCount();
    QStringList values;
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values.append(QString());

    // The current row, and every row of a dataset that holds its rows.
    const auto fromFields = [&] {
        for (int i = 0; i < n; ++i)
            values[i] = m_fields[size_t(i)]->asString();
        row(values);
    };
    if (!m_unidirectional || isEditing()) {
        for (; !eof(); next())
            fromFields();
        return;
    }
    if (!m_eof)
        fromFields();

    // The rest straight from the driver's stream.
    const QChar separator = FormatSettings::current().decimalSeparator;
    while (!m_eof && m_stream && m_stream->next()) {
        for (int i = 0; i < n; ++i)
            values[i] = textOf(m_stream->value(i), *m_fields[size_t(i)], separator);
        row(values);
    }
    if (m_stream && m_stream->lastError().isValid())
        m_connection->raiseFailure(serverMessage(m_stream->lastError()), objectName());
    m_rows.clear();
    m_current = -1;
    m_bof = false;
    if (!m_eof) {
        m_eof = true;
        emit currentChanged();
    }
}

} // namespace db
