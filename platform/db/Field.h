#pragma once

#include "Catalog.h"
#include "FieldType.h"

#include <QDateTime>
#include <QFlags>
#include <QString>
#include <QVariant>

namespace db {

// The row a field reads and writes: its dataset's current row (or the
// buffer of an edit or insert). The dataset implements it for its fields.
class FieldRecord
{
public:
    virtual QVariant currentValue(int field) const = 0;
    virtual QVariant currentOldValue(int field) const = 0;
    virtual void setCurrentValue(int field, const QVariant &value) = 0;
    virtual bool currentBlobModified(int field) const = 0;

protected:
    ~FieldRecord() = default;
};

// Provider flags: which generated statements a field takes part in.
enum class ProviderFlag {
    InUpdate = 0x1, // written by generated INSERT and UPDATE
    InWhere = 0x2,  // compared in WHERE when locating by all or changed fields
    InKey = 0x4,    // part of the row's key
};
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

// A column of an open dataset, read and written through its current row. Values: integers as qlonglong, exact decimals as canonical text
// ("-12.5"), floats as double, text as QString, timestamps as QDateTime,
// blobs as QByteArray; a null is an invalid QVariant, distinct from "".
class Field
{
public:
    Field(FieldRecord *record, int index, const QString &name, FieldType type);

    const QString &fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    int index() const { return m_index; }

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
    bool isBlob() const { return db::isBlob(m_type); }
    bool modified() const;

    ProviderFlags providerFlags() const { return m_flags; }
    void setProviderFlags(ProviderFlags f) { m_flags = f; }
    bool required() const { return m_required; }
    void setRequired(bool r) { m_required = r; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool r) { m_readOnly = r; }

    // Where the column comes from, as the server reported it.
    ColumnOrigin origin() const { return m_origin; }
    void setOrigin(ColumnOrigin origin) { m_origin = origin; }
    // The column of the update table that this field writes, its name as the
    // server stores it; empty for an expression or a column of another table.
    // Only such a field is written by generated statements.
    QString baseColumn() const { return m_baseColumn; }
    void setBaseColumn(const QString &column) { m_baseColumn = column; }
    // The NUMBER(p,s) whose text the driver may cut (ResultColumn::cutPrecision);
    // 0 and 0 when no value can be.
    int cutPrecision() const { return m_cutPrecision; }
    int cutScale() const { return m_cutScale; }
    void setCutNumber(int precision, int scale)
    {
        m_cutPrecision = precision;
        m_cutScale = scale;
    }

    // Converts a value to this field's representation (throws DbError when it
    // cannot be converted, as "abc" for a number).
    QVariant convert(const QVariant &v) const;

private:
    FieldRecord *m_record;
    int m_index;
    QString m_name;
    FieldType m_type;
    ProviderFlags m_flags = ProviderFlag::InUpdate | ProviderFlag::InWhere;
    bool m_required = false;
    bool m_readOnly = false;
    ColumnOrigin m_origin;
    QString m_baseColumn;
    int m_cutPrecision = 0;
    int m_cutScale = 0;
};

} // namespace db
