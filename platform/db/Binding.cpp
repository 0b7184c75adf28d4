#include "Binding.h"

#include "ValueText.h"

#include "QtCompat.h"

#include <QDateTime>
#include <QSqlQuery>

namespace db {

namespace {

// Long text's type leaves QtCore's registry with this copy of the layer
// (compat::forgetMetaType says why).
const struct LongTextType
{
    ~LongTextType() { compat::forgetMetaType<LongText>(); }
} g_longTextType;

} // namespace

QVariant bindValue(const QVariant &value, FieldType type, Dialect dialect)
{
    if (isNull(value))
        return compat::nullOf(QMetaType::QString);
    if (compat::typeId(value) == QMetaType::QDateTime && dialect == Dialect::PostgreSQL)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Long text always travels as text: Qt's Oracle driver binds a byte
    // array as RAW, which Oracle does not convert into a CLOB (ORA-00932).
    if (type == FieldType::Memo && dialect == Dialect::Oracle) {
        const QString text = value.toString();
        if ((text.size() + 1) * 2 > 4000)
            return QVariant::fromValue(LongText{text});
        return text;
    }
    if (type == FieldType::Memo || type == FieldType::Text)
        return value.toString();
    if (type == FieldType::Blob)
        return value.toByteArray();
    if (isExactDecimal(type)) {
        if (dialect == Dialect::Oracle)
            return value.toString().toDouble();
        return value.toString();
    }
    return value;
}

QVariant bindParameter(const QVariant &value, ParamType type, Dialect dialect)
{
    QVariant v = value;
    if (!isNull(v)) {
        switch (type) {
        case ParamType::Float: v = v.toDouble(); break;
        case ParamType::Integer: v = v.toLongLong(); break;
        case ParamType::Date:
            v = compat::typeId(v) == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
            break;
        case ParamType::DateTime:
            if (compat::typeId(v) == QMetaType::QDate)
                v = QDateTime(v.toDate(), QTime(0, 0));
            break;
        case ParamType::Text: v = v.toString(); break;
        case ParamType::Any: break;
        }
    }
    return bindValue(v, FieldType::Unknown, dialect);
}

void addBindValue(QSqlQuery &query, const QVariant &value)
{
    if (value.userType() == qMetaTypeId<LongText>())
        query.addBindValue(value.value<LongText>().text, QSql::In | QSql::Binary);
    else
        query.addBindValue(value);
}

} // namespace db
