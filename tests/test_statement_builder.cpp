#include "db/DbError.h"
#include "db/StatementBuilder.h"
#include "QtCompat.h"

#include <QTest>

using db::BuilderColumn;
using db::Dialect;
using db::FieldType;
using db::RowImage;
using db::StatementBuilder;
using db::UpdateMode;

Q_DECLARE_METATYPE(db::Dialect)
Q_DECLARE_METATYPE(db::UpdateMode)

// The generated INSERT, UPDATE and DELETE of a dataset, checked without a
// server: which columns are written, which locate the row, how names are
// quoted and what is bound, in each dialect.
class TestStatementBuilder : public QObject
{
    Q_OBJECT

    // A company row: the key, two columns of the table, a column of another
    // table (no name) and a long text.
    static QList<BuilderColumn> companyColumns(const QString &key = QStringLiteral("CODIGO_EMPRESA"))
    {
        return {
            {"codigo_empresa", key, FieldType::Int32, true, true, true},
            {"caminho", "INTEGRACAO_NEOGRID_CAMINHO", FieldType::Text, true, false, false},
            {"fornec", "INTEGRACAO_NEOGRID_FORNEC", FieldType::Decimal, true, false, false},
            {"razao_social_fornecedor", "", FieldType::Text, false, false, false},
            {"obs", "OBS", FieldType::Memo, true, true, false},
        };
    }
    static RowImage row(const QVector<QVariant> &values, const QVector<QVariant> &old,
                        const QVector<bool> &blobModified = QVector<bool>(5, false))
    {
        return RowImage{values, old, blobModified};
    }

private slots:
    void insertWritesEveryWritableValue_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("Oracle")
            << Dialect::Oracle
            << "INSERT INTO \"QUARV_FIS\".\"EMPRESA\" (\"CODIGO_EMPRESA\", \"INTEGRACAO_NEOGRID_FORNEC\") VALUES (?, ?)"
            << QVariantList{qlonglong(5), 12.5};
        QTest::newRow("PostgreSQL")
            << Dialect::PostgreSQL
            << "INSERT INTO \"QUARV_FIS\".\"EMPRESA\" (\"CODIGO_EMPRESA\", \"INTEGRACAO_NEOGRID_FORNEC\") VALUES (?, ?)"
            << QVariantList{qlonglong(5), QString("12.5")};
    }
    void insertWritesEveryWritableValue()
    {
        QFETCH(Dialect, dialect);
        QFETCH(QString, text);
        QFETCH(QVariantList, values);
        // Nulls are left out, and so is the column of the other table.
        const StatementBuilder b(dialect, "QUARV_FIS", "EMPRESA", "quarv_fis.empresa", companyColumns(),
                                 UpdateMode::WhereKeyOnly);
        const db::GeneratedStatement g =
            b.insert(row({qlonglong(5), QVariant(), QString("12.5"), QString("Fornecedor"), QVariant()}, QVector<QVariant>(5)));
        QCOMPARE(g.text, text);
        QCOMPARE(g.values, values);
    }

    void updateWritesChangedColumnsOnly_data()
    {
        QTest::addColumn<UpdateMode>("mode");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QVariantList>("whereValues");
        const QString key = "\"CODIGO_EMPRESA\" = ?";
        const QString folder = " AND \"INTEGRACAO_NEOGRID_CAMINHO\" = ?";
        const QString supplier = " AND \"INTEGRACAO_NEOGRID_FORNEC\" = ?";
        QTest::newRow("key only") << UpdateMode::WhereKeyOnly << key << QVariantList{qlonglong(5)};
        QTest::newRow("changed") << UpdateMode::WhereChanged << key + folder
                                 << QVariantList{qlonglong(5), QString("C:\\velho")};
        // Every column in WHERE but the long text, which is never compared.
        QTest::newRow("all") << UpdateMode::WhereAll << key + folder + supplier
                             << QVariantList{qlonglong(5), QString("C:\\velho"), 12.0};
    }
    void updateWritesChangedColumnsOnly()
    {
        QFETCH(UpdateMode, mode);
        QFETCH(QString, where);
        QFETCH(QVariantList, whereValues);
        QList<BuilderColumn> columns = companyColumns();
        columns[1].inWhere = true;
        columns[2].inWhere = true;
        const StatementBuilder b(Dialect::Oracle, "QUARV_FIS", "EMPRESA", "quarv_fis.empresa", columns, mode);
        const db::GeneratedStatement g = b.update(
            row({qlonglong(5), QString("C:\\novo"), QString("12"), QString("Outro nome"), QString("x")},
                {qlonglong(5), QString("C:\\velho"), QString("12"), QString("Nome"), QString("x")}));
        // Only the changed column of the table is written; the supplier's name
        // belongs to another table.
        QCOMPARE(g.text, "UPDATE \"QUARV_FIS\".\"EMPRESA\" SET \"INTEGRACAO_NEOGRID_CAMINHO\" = ? WHERE " + where);
        QCOMPARE(g.values, QVariantList{QString("C:\\novo")} + whereValues);
    }

    void updateLocatesByChangedColumns()
    {
        // A column in WHERE that changed is compared with the value read; a
        // null one with IS NULL.
        QList<BuilderColumn> columns = companyColumns();
        columns[1].inWhere = true;
        columns[2].inWhere = true;
        const StatementBuilder b(Dialect::PostgreSQL, "quarv_fis", "empresa", "quarv_fis.empresa", columns,
                                 UpdateMode::WhereChanged);
        const db::GeneratedStatement g =
            b.update(row({qlonglong(5), QString("novo"), QString("7"), QVariant(), QVariant()},
                         {qlonglong(5), QVariant(), QString("12"), QVariant(), QVariant()}));
        QCOMPARE(g.text, QString("UPDATE \"quarv_fis\".\"empresa\" SET \"INTEGRACAO_NEOGRID_CAMINHO\" = ?, "
                                 "\"INTEGRACAO_NEOGRID_FORNEC\" = ? WHERE \"CODIGO_EMPRESA\" = ? AND "
                                 "\"INTEGRACAO_NEOGRID_CAMINHO\" IS NULL AND \"INTEGRACAO_NEOGRID_FORNEC\" = ?"));
        QCOMPARE(g.values, (QVariantList{QString("novo"), QString("7"), qlonglong(5), QString("12")}));
    }

    void longTextChangesByItsFlag()
    {
        const StatementBuilder b(Dialect::Oracle, "", "EMPRESA", "empresa", companyColumns(), UpdateMode::WhereKeyOnly);
        // Same text, but written: a long field counts as changed by its flag.
        const db::GeneratedStatement g =
            b.update(row({qlonglong(1), QVariant(), QVariant(), QVariant(), QString("x")},
                         {qlonglong(1), QVariant(), QVariant(), QVariant(), QString("x")}, {false, false, false, false, true}));
        QCOMPARE(g.text, QString("UPDATE \"EMPRESA\" SET \"OBS\" = ? WHERE \"CODIGO_EMPRESA\" = ?"));
        // Nothing of the table changed: nothing to run.
        QVERIFY(b.update(row({qlonglong(1), QVariant(), QVariant(), QString("novo"), QVariant()},
                             {qlonglong(1), QVariant(), QVariant(), QString("velho"), QVariant()}))
                    .text.isEmpty());
    }

    void deleteLocatesByTheKeyAsRead()
    {
        const StatementBuilder b(Dialect::PostgreSQL, "quarv_ven", "produto_neogrid", "quarv_ven.produto_neogrid",
                                 {{"ID_PRODUTO_NEOGRID", "id_produto_neogrid", FieldType::Decimal, true, true, true},
                                  {"INTEGRACAO_ATIVA", "integracao_ativa", FieldType::Int8, true, true, false}},
                                 UpdateMode::WhereKeyOnly);
        const db::GeneratedStatement g = b.remove(RowImage{{QString("8"), qlonglong(1)}, {QString("7"), qlonglong(0)}, {false, false}});
        QCOMPARE(g.text, QString("DELETE FROM \"quarv_ven\".\"produto_neogrid\" WHERE \"id_produto_neogrid\" = ?"));
        QCOMPARE(g.values, QVariantList{QString("7")});
    }

    void oddNamesAreQuoted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("double quote") << "a\"b" << "\"a\"\"b\"";
        QTest::newRow("mixed case") << "Razao_Social" << "\"Razao_Social\"";
        QTest::newRow("reserved word") << "select" << "\"select\"";
        QTest::newRow("injection") << "x\" = 1; drop table t; --" << "\"x\"\" = 1; drop table t; --\"";
    }
    void oddNamesAreQuoted()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        for (const Dialect d : {Dialect::Oracle, Dialect::PostgreSQL}) {
            const StatementBuilder b(d, name, name, "t", {{"k", name, FieldType::Text, true, true, true}},
                                     UpdateMode::WhereKeyOnly);
            QCOMPARE(b.remove(RowImage{{QString("v")}, {QString("v")}, {false}}).text,
                     "DELETE FROM " + quoted + "." + quoted + " WHERE " + quoted + " = ?");
        }
    }

    void refusals()
    {
        // Key-only without a key, and a key that is no column of the table.
        QList<BuilderColumn> noKey = companyColumns();
        noKey[0].key = false;
        const StatementBuilder withoutKey(Dialect::Oracle, "", "EMPRESA", "empresa", noKey, UpdateMode::WhereKeyOnly);
        QVERIFY_THROWS_EXCEPTION(db::DbError, withoutKey.remove(row(QVector<QVariant>(5), QVector<QVariant>(5))));
        const StatementBuilder foreignKey(Dialect::Oracle, "", "EMPRESA", "empresa", companyColumns(QString()),
                                          UpdateMode::WhereKeyOnly);
        QVERIFY_THROWS_EXCEPTION(db::DbError, foreignKey.remove(row(QVector<QVariant>(5), QVector<QVariant>(5))));
        // An insert with nothing to write.
        QVERIFY_THROWS_EXCEPTION(db::DbError, withoutKey.insert(row(QVector<QVariant>(5), QVector<QVariant>(5))));
    }
};

QTEST_APPLESS_MAIN(TestStatementBuilder)
#include "test_statement_builder.moc"
