#pragma once

// The few places where Qt 5.15 and Qt 6 spell the same thing differently.
// The module builds with both: Qt 6 for development and the tests, Qt 5.15
// for the host's 32-bit Windows target, which Qt 6 ships no kit for. Code
// elsewhere calls these and never tests QT_VERSION itself.

#include <QtGlobal>
#include <QByteArray>
#include <QLibraryInfo>
#include <QSqlField>
#include <QString>
#include <QStringList>
#include <QVariant>

#ifdef QT_GUI_LIB
#include <QKeySequence>
#include <QMouseEvent>
#endif

namespace compat {

// Qt's own translations folder, as Qt was built or configured (qt.conf).
inline QString qtTranslationsPath()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

// A null value of a type (Qt 5 names types by QVariant::Type).
inline QVariant nullOf(int typeId)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QVariant(QMetaType(typeId));
#else
    return QVariant(QVariant::Type(typeId));
#endif
}

// Takes a custom type out of QtCore's registry; for the end of a library
// that a host may unload and load again. Qt 6 keeps a pointer into the
// library that registered the type, and QtCore outlives the library when the
// host (or another library) holds it: the next load's first use of the type
// would read the unloaded copy. A type this copy never used is not
// registered, and Qt leaves it alone; another copy of the same code that
// shared the registration keeps the type's id, which is all it reads. Qt 5
// keeps a type declared with Q_DECLARE_METATYPE for good.
template <class T>
void forgetMetaType()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QMetaType::unregisterMetaType(QMetaType::fromType<T>());
#endif
}

// Whether a driver handle is libpq's connection or result. QPSQL registers
// them under the typedef in one Qt version and the struct in the other (Qt 6
// a result as pg_result*, Qt 5 as PGresult*), so both names are taken.
inline bool isPostgresConnectionHandle(const QVariant &handle)
{
    return qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0;
}
inline bool isPostgresResultHandle(const QVariant &handle)
{
    return qstrcmp(handle.typeName(), "PGresult*") == 0 || qstrcmp(handle.typeName(), "pg_result*") == 0;
}

// The name Qt's SQL layer gives the i-th "?" marker of a statement when it
// rewrites it for a driver of named placeholders (Qt's Oracle driver):
// ":0", ":1", ... in Qt 6; in Qt 5 ":a", ":bb", ":bc", ..., ":cba", ...: a
// letter for the count of digits, then the index in hexadecimal written
// with the letters a to p. Both are valid Oracle bind names.
inline QString placeholderName(int i)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QStringLiteral(":%1").arg(i);
#else
    QString digits;
    for (; i > 0; i >>= 4)
        digits.prepend(QLatin1Char(char('a' + i % 16)));
    return QStringLiteral(":") + QChar(QLatin1Char(char('a' + digits.size()))) + digits;
#endif
}

// `n` copies of a text (Qt 5's QStringList has no such constructor).
inline QStringList repeatedList(qsizetype n, const QString &text)
{
    QStringList list;
    for (qsizetype i = 0; i < n; ++i)
        list << text;
    return list;
}

// The type id of a value (QMetaType::Type numbering).
inline int typeId(const QVariant &value)
{
    return value.userType();
}

// A result field of a name and type, as a driver describes it.
inline QSqlField fieldOf(const QString &name, int typeId)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QSqlField(name, QMetaType(typeId));
#else
    return QSqlField(name, QVariant::Type(typeId));
#endif
}

// The type id of a driver's result field.
inline int typeId(const QSqlField &field)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return field.metaType().id();
#else
    return int(field.type());
#endif
}

// The Oracle type code (SQLT_...) Qt's Oracle driver records in a result
// field. Qt 6.8 stopped recording it and deprecated the call: 0 there, as
// for a field without one.
inline int sqlTypeCode(const QSqlField &field)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    Q_UNUSED(field);
    return 0;
#else
    return field.typeID();
#endif
}

// Records a type code in a field, as drivers before Qt 6.8 do (the Oracle
// driver's stand-in in the tests); nothing from Qt 6.8 on.
inline void setSqlTypeCode(QSqlField &field, int code)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    Q_UNUSED(field);
    Q_UNUSED(code);
#else
    field.setSqlType(code);
#endif
}

#ifdef QT_GUI_LIB
// Where a mouse event happened, in the receiving widget's coordinates.
inline QPoint position(const QMouseEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->position().toPoint();
#else
    return event->pos();
#endif
}

// One key with its modifiers as a one-key sequence.
inline QKeySequence keySequence(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QKeySequence(QKeyCombination(modifiers, key));
#else
    return QKeySequence(int(modifiers) | int(key));
#endif
}
#endif

} // namespace compat

// QtTest's check that an expression throws, as Qt 6.3 spells it, for the
// tests built with Qt 5.15 (QtTest's own header comes first where it is used).
#if QT_VERSION < QT_VERSION_CHECK(6, 3, 0) && !defined(QVERIFY_THROWS_EXCEPTION)
#define QVERIFY_THROWS_EXCEPTION(exceptiontype, ...) QVERIFY_EXCEPTION_THROWN((__VA_ARGS__), exceptiontype)
#endif
