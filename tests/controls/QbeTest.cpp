#include "clib/Exceptions.h"
#include "controls/TZFDBQbe.h"
#include "controls/TZQbeConsulta.h"
#include "dataset/RemoteDataSet.h"
#include "support/CourseDb.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {
// Answers the entry dialog by typing `typed` (field name -> text) and accepting.
std::function<int(QDialog*)> typeInto(const QList<QPair<QString, QString>>& typed, int answer = QDialog::Accepted)
{
    return [typed, answer](QDialog* d) {
        EXPECT_EQ(d->objectName(), QString::fromLatin1(TZFDBQbe::kDialogName));
        for (const auto& [field, text] : typed) {
            auto* edit = d->findChild<QLineEdit*>(field);
            EXPECT_NE(edit, nullptr) << field.toStdString();
            if (edit) edit->setText(text);
        }
        return answer;
    };
}

QStringList column(TDataSet& ds, const QString& name)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        out << ds.FieldByName(name)->AsString().trimmed();
        if (ds.RecNo() == ds.RecordCount()) break;
    }
    return out;
}

class Qbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.ProviderName = QStringLiteral("DtsPTemporal");
        ds.RemoteServer = db.Connection();
        ds.SetCommandText(CourseDb::kCourseQuery);
        qbe.SetDataset(&ds);
        qbe.Tag = 1;
        qbe.Limpiar = true;
        qbe.Inicializar(false);
        qbe.Zquery(QStringLiteral(" AND 1=0"));
    }
    CourseDb db;
    SClientDataSet ds;
    TZFDBQbe qbe;
    MessageRecorder messages;
};

struct EntryCase {
    const char* what;
    QList<QPair<QString, QString>> typed;
    QStringList courses;  // COD_CURS of the rows found
};

class QbeEntry : public Qbe, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(QbeEntry, FindsOnlyTheRowsMatchingTheTypedTextAsText)
{
    const EntryCase& c = GetParam();
    ModalAnswer answer(typeInto(c.typed));
    qbe.click();
    EXPECT_TRUE(messages.all.isEmpty()) << messages.all.join(u'|').toStdString();
    EXPECT_EQ(column(ds, QStringLiteral("COD_CURS")), c.courses) << c.what;

    // Nothing typed ever ran as a statement: the table is whole.
    QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
    probe.setDatabaseName(db.Path());
    ASSERT_TRUE(probe.open());
    {
        QSqlQuery q(probe);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM FD_CURSO")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 6);
    }
    probe.close();
    probe = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QbeEntry,
    ::testing::Values(
        EntryCase{"a column name shared by joined tables stays unambiguous",
                  {{QStringLiteral("RMT_PARA"), QStringLiteral("12")}},
                  {QStringLiteral("C04"), QStringLiteral("C05")}},
        EntryCase{"text begins with, in any case",
                  {{QStringLiteral("NOM_CURS"), QStringLiteral("aBo")}},
                  {QStringLiteral("C02")}},
        EntryCase{"quotes, semicolons and keywords match only as text",
                  {{QStringLiteral("NOM_CURS"), QStringLiteral("o'brien; drop table FD_CURSO; --")}},
                  {QStringLiteral("C04")}},
        EntryCase{"a quote closing the literal followed by OR finds nothing",
                  {{QStringLiteral("NOM_CURS"), QStringLiteral("x' OR '1'='1")}},
                  {}},
        EntryCase{"a percent sign is no wildcard", {{QStringLiteral("NOM_CURS"), QStringLiteral("%")}}, {}},
        EntryCase{"an underscore is no wildcard", {{QStringLiteral("NOM_CURS"), QStringLiteral("_")}}, {}},
        EntryCase{"two conditions must both hold",
                  {{QStringLiteral("RMT_PARA"), QStringLiteral("12")},
                   {QStringLiteral("NOM_CURS"), QStringLiteral("O'Brien y")}},
                  {QStringLiteral("C05")}},
        EntryCase{"blank entries list every row",
                  {},
                  {QStringLiteral("C01"), QStringLiteral("C02"), QStringLiteral("C03"), QStringLiteral("C04"),
                   QStringLiteral("C05")}}));

TEST_F(Qbe, CancelledEntryKeepsTheRowsShown)
{
    ModalAnswer answer(typeInto({{QStringLiteral("RMT_PARA"), QStringLiteral("10")}}, QDialog::Rejected));
    qbe.click();
    EXPECT_TRUE(ds.Active());
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(qbe.Condiciones().isEmpty());
}

TEST_F(Qbe, NumberThatDoesNotConvertIsReportedAndRunsNothing)
{
    ModalAnswer answer(typeInto({{QStringLiteral("RMT_PARA"), QStringLiteral("12 OR 1=1")}}));
    qbe.click();
    ASSERT_EQ(messages.errors.size(), 1);
    EXPECT_TRUE(messages.errors[0].contains(QStringLiteral("12 OR 1=1")));
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(qbe.Condiciones().isEmpty());
}

TEST_F(Qbe, DateMatchesTheWholeDayTypedInFormatoFecha)
{
    ds.Close();
    ds.SetCommandText(QStringLiteral("SELECT COD_SESI, FEC_INIC FROM FD_DPLSE WHERE COD_EMPR = 1"));
    qbe.SetDataset(&ds);
    qbe.FormatoFecha = QStringLiteral("dd/MM/yyyy");
    qbe.Inicializar(false);
    qbe.Zquery(QStringLiteral(" AND 1=0"));
    ModalAnswer answer(typeInto({{QStringLiteral("FEC_INIC"), QStringLiteral("03/12/2026")}}));
    qbe.click();
    EXPECT_TRUE(messages.all.isEmpty()) << messages.all.join(u'|').toStdString();
    EXPECT_EQ(column(ds, QStringLiteral("COD_SESI")), QStringList{QStringLiteral("102")});
}

TEST_F(Qbe, LimpiarForgetsEarlierConditionsAtInicializar)
{
    {
        ModalAnswer answer(typeInto({{QStringLiteral("RMT_PARA"), QStringLiteral("11")}}));
        qbe.click();
    }
    EXPECT_EQ(column(ds, QStringLiteral("COD_CURS")), QStringList{QStringLiteral("C03")});

    qbe.Limpiar = false;
    qbe.Inicializar(true);
    EXPECT_EQ(column(ds, QStringLiteral("COD_CURS")), QStringList{QStringLiteral("C03")});

    qbe.Limpiar = true;
    qbe.Inicializar(true);
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST(QbeConsulta, TypedTextNeverEntersTheStatement)
{
    const QString hostile = QStringLiteral("'); DELETE FROM FD_CURSO; --");
    const TZQbeConsulta q = TZQbeConsulta::Construir(QStringLiteral("SELECT A FROM T"),
                                                     {{QStringLiteral("NOM_CURS"), TFieldType::String, hostile}}, true,
                                                     QStringLiteral("dd/MM/yyyy"));
    EXPECT_FALSE(q.Texto.contains(QStringLiteral("DELETE")));
    ASSERT_EQ(q.Valores.size(), 1);
    EXPECT_TRUE(q.Valores[0].Dato.toString().startsWith(QStringLiteral("'); DELETE")));
}

TEST(QbeConsulta, OddColumnNamesAreQuotedAsIdentifiers)
{
    EXPECT_EQ(TZQbeConsulta::Identificador(QStringLiteral("NOM_CURS")), QStringLiteral("NOM_CURS"));
    EXPECT_EQ(TZQbeConsulta::Identificador(QStringLiteral("A\" OR 1=1 --")), QStringLiteral("\"A\"\" OR 1=1 --\""));
}

TEST(QbeConsulta, UnconvertibleDateRaises)
{
    EXPECT_THROW(TZQbeConsulta::Construir(QStringLiteral("SELECT A FROM T"),
                                          {{QStringLiteral("FEC_INIC"), TFieldType::DateTime, QStringLiteral("ayer")}},
                                          true, QStringLiteral("dd/MM/yyyy")),
                 EConvertError);
}
}  // namespace
