#pragma once

#include <QDateTime>
#include <QFlags>
#include <QString>
#include <QVariant>

namespace db {

class Query;

// How the module reads a result column (the ERP's mapping of NUMBER(p,s)).
enum class FieldType {
    Unknown,
    Int8,
    Int16,
    Int32,
    Int64,
    Decimal,     // exact, at most 18 digits
    WideDecimal, // exact, more digits
    Float,       // 64-bit floating point
    Text,
    Memo,        // long text
    Blob,
    Timestamp,
    Boolean,
};

QString fieldTypeName(FieldType t);
bool isNumeric(FieldType t);

// Provider flags: which generated statements a field takes part in.
enum class ProviderFlag {
    InUpdate = 0x1, // written by generated INSERT and UPDATE
    InWhere = 0x2,  // compared in WHERE when locating by all or changed fields
    InKey = 0x4,    // part of the row's key
};
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

// A column of an open query, read and written through the query's current
// row. Values: integers as qlonglong, exact decimals as canonical text
// ("-12.5"), floats as double, text as QString, timestamps as QDateTime,
// blobs as QByteArray; a null is an invalid QVariant, distinct from "".
class Field
{
public:
    Field(Query *query, int index, const QString &name, FieldType type);

    const QString &fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    int index() const { return m_index; }
    Query *dataset() const { return m_query; }

    QVariant value() const;
    QVariant oldValue() const;
    bool isNull() const;

    QString asString() const; // text form: null is "", numbers and dates per FormatSettings
    double asFloat() const;
    qlonglong asInteger() const;
    QDateTime asDateTime() const;
    bool asBoolean() const;

    void setValue(const QVariant &v); // converted to the field's type
    void setAsString(const QString &s);
    void setAsFloat(double v);
    void setAsInteger(qlonglong v);
    void clear();

    // Long text and binary fields know whether they were written since the
    // row was read; other fields compare values instead.
    bool isBlob() const { return m_type == FieldType::Memo || m_type == FieldType::Blob; }
    bool modified() const;

    ProviderFlags providerFlags() const { return m_flags; }
    void setProviderFlags(ProviderFlags f) { m_flags = f; }
    bool required() const { return m_required; }
    void setRequired(bool r) { m_required = r; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool r) { m_readOnly = r; }

    // Where the column comes from: the table and column on the server, or
    // empty for an expression. Only a field of the update table is written.
    QString originTable() const { return m_originTable; }
    QString originColumn() const { return m_originColumn; }
    void setOrigin(const QString &table, const QString &column)
    {
        m_originTable = table;
        m_originColumn = column;
    }

    // Converts a value to this field's representation (throws DbError when it
    // cannot be converted, as "abc" for a number).
    QVariant convert(const QVariant &v) const;

private:
    Query *m_query;
    int m_index;
    QString m_name;
    FieldType m_type;
    ProviderFlags m_flags = ProviderFlag::InUpdate | ProviderFlag::InWhere;
    bool m_required = false;
    bool m_readOnly = false;
    QString m_originTable;
    QString m_originColumn;
};

// Text form of a stored value of the given type (used by Field::asString and
// by the file writers, which must agree on it).
QString valueToText(const QVariant &v, FieldType t);

} // namespace db
