#include "clib/FormatSettings.h"
#include "controls/TZFDBQbe.h"
#include "controls/TZPField.h"
#include "controls/TZafrelDBgrid.h"
#include "controls/TZfCmbCodigo.h"
#include "dataset/RemoteDataSet.h"
#include "plugin/DLLUFORM/DLLUFORM.h"
#include "server/DataServer.h"
#include "support/CourseDb.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Fixed-width columns arrive blank-filled, as their readers expect.
QStringList trimmed(QStringList l)
{
    for (QString& s : l) s = s.trimmed();
    return l;
}

const QString kTitulosError = QStringLiteral("[Error en TITULOS][Falta definicion de titulos]");

class Lookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFormat = DefaultFormatSettings();
        Captura = Application.CreateForm<TCaptura>(QStringLiteral("Captura"));
        field.RemoteServer = db.Connection();
        field.SQL = QStringList{CourseDb::kCourseQuery};
        field.Variables =
            QStringList{QStringLiteral("RMT_PARA"), QStringLiteral("RMT_PLCU"), QStringLiteral("COD_SESI"),
                        QStringLiteral("COD_CURS"), QStringLiteral("NOM_CURS")};
        field.Valores = field.Variables;  // design-time placeholders
        field.Titulos = QStringList{QStringLiteral("Parámetro"), QStringLiteral("Secuencial"), QStringLiteral("Sesión"),
                                    QStringLiteral("Cód. Curso"), QStringLiteral("Nombre Curso")};
        field.Titulo = QStringLiteral(" Lista de Cursos ");
    }
    void TearDown() override
    {
        Application.Destroy(Captura);
        Captura = nullptr;
        DefaultFormatSettings() = savedFormat;
    }

    // Opens the lookup; `act` answers the dialog, `qbe` (when set) the entry
    // by example. Returns AbrirCapturaCampo's result.
    bool open(std::function<int(TCaptura*)> act, std::function<int(QDialog*)> qbe = {})
    {
        seen.clear();
        ModalAnswer answer([&](QDialog* d) {
            seen << d->objectName();
            if (d == Captura) return act(Captura);
            if (qbe) return qbe(d);
            return int(QDialog::Rejected);
        });
        return AbrirCapturaCampo(&field);
    }

    static int rowOf(TCaptura* c, const QString& code)
    {
        auto* m = c->DBGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 3).data().toString() == code) return r;
        ADD_FAILURE() << "no row " << code.toStdString();
        return 0;
    }
    static void chooseRow(TCaptura* c, const QString& code)
    {
        c->DBGrid1->selectionModel()->setCurrentIndex(c->DBGrid1->model()->index(rowOf(c, code), 0),
                                                      QItemSelectionModel::ClearAndSelect);
    }
    static QString current(TCaptura* c, const char* name) { return c->CdsTmp->FieldByName(name)->AsString().trimmed(); }
    static QStringList comboItems(TCaptura* c)
    {
        QStringList out;
        for (int i = 0; i < c->CmbCampos->count(); ++i) out << c->CmbCampos->itemText(i);
        return out;
    }

    FormatSettings savedFormat;
    CourseDb db;
    TZPField field;
    MessageRecorder messages;
    QStringList seen;
};

TEST_F(Lookup, AceptarHandsBackTheChosenRowInVariableOrder)
{
    const bool ok = open([](TCaptura* c) {
        EXPECT_EQ(c->windowTitle(), QStringLiteral(" Lista de Cursos "));
        EXPECT_EQ(c->CdsTmp->RecordCount(), 5);
        EXPECT_TRUE(c->BitBtnAceptar->isEnabled());
        chooseRow(c, QStringLiteral("C03"));
        c->BitBtnAceptar->click();
        return c->result();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(trimmed(field.Valores),
              (QStringList{QStringLiteral("11"), QStringLiteral("1"), QStringLiteral("103"), QStringLiteral("C03"),
                           QStringLiteral("Liderazgo")}));
    EXPECT_FALSE(Captura->CdsTmp->Active());
    EXPECT_TRUE(messages.all.isEmpty()) << messages.all.join(u'|').toStdString();
}

TEST_F(Lookup, VersionLabelNamesTheYear)
{
    open([](TCaptura* c) {
        const QString yyyy = QString::number(QDate::currentDate().year());
        EXPECT_EQ(c->LblVersion->text(), QStringLiteral("Versión ") + yyyy.right(2) + QStringLiteral(".0 ") + yyyy);
        return int(QDialog::Rejected);
    });
}

TEST_F(Lookup, NothingIsCutColumnsFitTheirRowsAndNumbersLineUpRight)
{
    db.Exec(QStringLiteral("UPDATE FD_CURSO SET NOM_CURS = 'SEGURIDAD Y SALUD EN EL TRABAJO' WHERE COD_CURS = 'C03'"));
    open([](TCaptura* c) {
        TZafrelDBgrid* grid = c->DBGrid1;
        const QAbstractItemModel* m = grid->model();
        const QFontMetrics fm = grid->fontMetrics();
        // Room for a cell's margins either side of its text.
        const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        for (int col = 0; col < m->columnCount(); ++col) {
            const QString title = m->headerData(col, Qt::Horizontal).toString();
            EXPECT_LE(fm.horizontalAdvance(title), grid->columnWidth(col)) << title.toStdString();
            for (int row = 0; row < m->rowCount(); ++row) {
                const QString text = m->index(row, col).data().toString();
                EXPECT_LE(fm.horizontalAdvance(text) + margins, grid->columnWidth(col)) << text.toStdString();
            }
            // Numbers to the right, texts to the left.
            const auto align = m->index(0, col).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
            EXPECT_EQ(bool(align & Qt::AlignRight), col < 3) << title.toStdString();
        }
        // The columns together take the grid's width, no more.
        int total = 0;
        for (int col = 0; col < m->columnCount(); ++col) total += grid->columnWidth(col);
        EXPECT_EQ(total, grid->viewport()->width());

        // The version label, rewritten at every showing, holds its whole
        // text inside its panel.
        QLabel* v = c->LblVersion;
        EXPECT_LE(v->fontMetrics().horizontalAdvance(v->text()), v->width());
        EXPECT_TRUE(c->sistemas->rect().contains(v->geometry()));
        return int(QDialog::Rejected);
    });
}

TEST_F(Lookup, CancelarReturnsFalseAndKeepsValores)
{
    const QStringList before = field.Valores;
    const bool ok = open([](TCaptura* c) {
        chooseRow(c, QStringLiteral("C02"));
        c->BitBtn2->click();
        return c->result();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(field.Valores, before);
}

TEST_F(Lookup, DoubleClickAcceptsThoughTheDialogEndsWithCancel)
{
    int rc = -1;
    const bool ok = open([&](TCaptura* c) {
        chooseRow(c, QStringLiteral("C02"));
        QTest::mouseDClick(c->DBGrid1->viewport(), Qt::LeftButton, {},
                           c->DBGrid1->visualRect(c->DBGrid1->currentIndex()).center());
        rc = c->result();
        return rc;
    });
    EXPECT_EQ(rc, int(QDialog::Rejected));
    EXPECT_TRUE(ok);
    EXPECT_EQ(field.Valores.value(3), QStringLiteral("C02"));
}

TEST_F(Lookup, TagNotZeroStartsWithTheEntryByExampleAndNoRows)
{
    field.Tag = 1;
    bool visibleAfterDblClick = false;
    const bool ok = open(
        [&](TCaptura* c) {
            EXPECT_TRUE(c->CdsTmp->Active());
            EXPECT_EQ(c->CdsTmp->RecordCount(), 0);
            EXPECT_FALSE(c->BitBtnAceptar->isEnabled());
            EXPECT_EQ(c->CmbCampos->count(), 5);  // the columns are known without rows
            // A double-click on the empty grid does nothing.
            QTest::mouseDClick(c->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
            visibleAfterDblClick = c->isVisible();
            return int(QDialog::Rejected);
        },
        [](QDialog*) { return int(QDialog::Rejected); });
    EXPECT_EQ(seen, (QStringList{QString::fromLatin1(TZFDBQbe::kDialogName), QStringLiteral("Captura")}));
    EXPECT_TRUE(visibleAfterDblClick);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(gBoAceptado);
}

TEST_F(Lookup, EntryByExampleNarrowsTheRows)
{
    field.Tag = 1;
    open(
        [](TCaptura* c) {
            EXPECT_EQ(c->CdsTmp->RecordCount(), 2);
            EXPECT_EQ(current(c, "RMT_PARA"), QStringLiteral("12"));
            return int(QDialog::Rejected);
        },
        [](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("RMT_PARA"))->setText(QStringLiteral("12"));
            return int(QDialog::Accepted);
        });
}

struct WhereCase {
    const char* what;
    QStringList sql;
    int tag;
    QString suffix;
};

class LookupWhere : public Lookup, public ::testing::WithParamInterface<WhereCase> {};

TEST_P(LookupWhere, FirstOpeningAppendsTheEmptyCondition)
{
    const WhereCase& c = GetParam();
    field.SQL = c.sql;
    field.Titulos.clear();
    QStringList statements;
    db.Connection()->Server().OnStatement = [&](const QString& sql, const QVector<QVariant>&) { statements << sql; };
    open([](TCaptura*) { return int(QDialog::Rejected); });
    db.Connection()->Server().OnStatement = nullptr;
    EXPECT_EQ(Captura->ZFDBQbe1->Tag, c.tag) << c.what;
    ASSERT_FALSE(statements.isEmpty());
    EXPECT_EQ(statements[0], c.sql.join(u'\n') + u'\n' + c.suffix) << c.what;
    EXPECT_TRUE(messages.all.isEmpty()) << messages.all.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookupWhere,
    ::testing::Values(WhereCase{"a WHERE in small letters counts",
                                {QStringLiteral("select COD_CURS, NOM_CURS from FD_CURSO where COD_EMPR = 1")},
                                1,
                                QStringLiteral(" AND 1=0")},
                      WhereCase{"a WHERE on the third line counts",
                                {QStringLiteral("SELECT COD_CURS,"), QStringLiteral("  NOM_CURS FROM FD_CURSO"),
                                 QStringLiteral(" Where COD_EMPR = 2")},
                                1,
                                QStringLiteral(" AND 1=0")},
                      WhereCase{"no WHERE at all",
                                {QStringLiteral("SELECT COD_CURS, NOM_CURS FROM FD_CURSO")},
                                0,
                                QStringLiteral(" WHERE 1=0")}));

struct FormatCase {
    const char* what;
    QString before;
    QString after;
};

class LookupDateFormat : public Lookup, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(LookupDateFormat, BlankShortDateFormatBecomesDayMonthYear)
{
    DefaultFormatSettings().ShortDateFormat = GetParam().before;
    open([](TCaptura*) { return int(QDialog::Rejected); });
    EXPECT_EQ(DefaultFormatSettings().ShortDateFormat, GetParam().after) << GetParam().what;
    EXPECT_EQ(Captura->ZFDBQbe1->FormatoFecha, GetParam().after) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookupDateFormat,
    ::testing::Values(FormatCase{"empty", QString(), QStringLiteral("dd/MM/yyyy")},
                      FormatCase{"blanks only", QStringLiteral("  "), QStringLiteral("dd/MM/yyyy")},
                      FormatCase{"set", QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-MM-dd")}));

TEST_F(Lookup, ComboShowsTitlesWhileSearchUsesFieldNames)
{
    open([](TCaptura* c) {
        EXPECT_EQ(comboItems(c),
                  (QStringList{QStringLiteral("Parámetro"), QStringLiteral("Secuencial"), QStringLiteral("Sesión"),
                               QStringLiteral("Cód. Curso"), QStringLiteral("Nombre Curso")}));
        EXPECT_EQ(c->CmbCampos->Codigos.value(4), QStringLiteral("NOM_CURS"));
        EXPECT_EQ(c->DBGrid1->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Nombre Curso"));
        c->CmbCampos->setCurrentIndex(4);
        QTest::keyClicks(c->edtBusqueda, QStringLiteral("lid"));
        EXPECT_EQ(current(c, "COD_CURS"), QStringLiteral("C03"));
        return int(QDialog::Rejected);
    });
}

TEST_F(Lookup, TitlesShorterThanColumnsFallBackToFieldNamesWithTheMessageAtEveryOpening)
{
    field.Titulos = QStringList{QStringLiteral("Parámetro"), QStringLiteral("Secuencial")};
    for (int round = 1; round <= 2; ++round) {
        open([](TCaptura* c) {
            EXPECT_EQ(
                comboItems(c),
                (QStringList{QStringLiteral("Parámetro"), QStringLiteral("Secuencial"), QStringLiteral("COD_SESI"),
                             QStringLiteral("COD_CURS"), QStringLiteral("NOM_CURS")}));
            EXPECT_EQ(c->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("RMT_PARA"));
            return int(QDialog::Rejected);
        });
        // Once for the empty opening, once for the rows.
        EXPECT_EQ(messages.infos, QStringList(2 * round, kTitulosError));
    }
}

TEST_F(Lookup, EmptyTitlesShowFieldNamesWithoutMessage)
{
    field.Titulos.clear();
    open([](TCaptura* c) {
        EXPECT_EQ(comboItems(c), c->CmbCampos->Codigos);
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(messages.all.isEmpty());
}

TEST_F(Lookup, IncrementalSearch)
{
    open([](TCaptura* c) {
        // Letters on a text column find the first row beginning with them in any case.
        c->CmbCampos->setCurrentIndex(4);
        QTest::keyClicks(c->edtBusqueda, QStringLiteral("AB"));
        EXPECT_EQ(current(c, "COD_CURS"), QStringLiteral("C02"));

        // A letter on a numeric column is undone silently and empties the by-value box.
        emit c->CmbCampos->activated(0);
        c->CmbCampos->setCurrentIndex(0);
        EXPECT_TRUE(c->edtBusqueda->text().isEmpty());
        c->edtValor->setText(QStringLiteral("99"));
        QTest::keyClicks(c->edtBusqueda, QStringLiteral("1"));
        QTest::keyClicks(c->edtBusqueda, QStringLiteral("x"));
        EXPECT_EQ(c->edtBusqueda->text(), QStringLiteral("1"));
        EXPECT_TRUE(c->edtValor->text().isEmpty());

        // The by-value search takes the whole value at once.
        c->edtValor->setText(QStringLiteral("12"));
        c->SpeedButton1->click();
        EXPECT_EQ(c->edtBusqueda->text(), QStringLiteral("12"));
        EXPECT_EQ(current(c, "RMT_PARA"), QStringLiteral("12"));
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(messages.all.isEmpty()) << messages.all.join(u'|').toStdString();
}

TEST_F(Lookup, ChoosingAColumnEmptiesBothBoxesAndKeepsTheRow)
{
    open([](TCaptura* c) {
        chooseRow(c, QStringLiteral("C04"));
        c->edtBusqueda->setText(QStringLiteral("x"));
        c->edtValor->setText(QStringLiteral("y"));
        c->CmbCampos->setCurrentIndex(3);
        emit c->CmbCampos->activated(3);
        EXPECT_TRUE(c->edtBusqueda->text().isEmpty());
        EXPECT_TRUE(c->edtValor->text().isEmpty());
        EXPECT_EQ(current(c, "COD_CURS"), QStringLiteral("C04"));
        return int(QDialog::Rejected);
    });
}

TEST_F(Lookup, VariablesAreTrimmedAndUpperCasedAndAnEmptyLineStopsTheTransfer)
{
    field.Variables = QStringList{QStringLiteral("  cod_curs "), QStringLiteral(" "), QStringLiteral("NOM_CURS")};
    const bool ok = open([](TCaptura* c) {
        chooseRow(c, QStringLiteral("C01"));
        c->BitBtnAceptar->click();
        return c->result();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(messages.infos, QStringList{QStringLiteral("[Error en VARIABLES][Linea (2) vacia ]")});
    EXPECT_EQ(field.Valores, QStringList{QStringLiteral("C01")});
}

TEST_F(Lookup, RepeatedTransferAfterAFailureHandsBackOnlyTheLastValues)
{
    field.Variables = QStringList{QStringLiteral("COD_CURS"), QStringLiteral("NO_EXISTE")};
    const bool ok = open([](TCaptura* c) {
        chooseRow(c, QStringLiteral("C01"));
        QTest::mouseDClick(c->DBGrid1->viewport(), Qt::LeftButton, {},
                           c->DBGrid1->visualRect(c->DBGrid1->currentIndex()).center());
        EXPECT_TRUE(c->isVisible());  // the failed double-click leaves the dialog open
        chooseRow(c, QStringLiteral("C02"));
        c->BitBtnAceptar->click();
        return c->result();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(messages.errors.size(), 2);
    EXPECT_EQ(field.Valores, QStringList{QStringLiteral("C02")});
}

TEST_F(Lookup, SecondOpeningShowsOnlyTheSecondQuery)
{
    open([](TCaptura* c) {
        c->CmbCampos->setCurrentIndex(4);
        QTest::keyClicks(c->edtBusqueda, QStringLiteral("lid"));
        c->edtValor->setText(QStringLiteral("algo"));
        return int(QDialog::Rejected);
    });
    field.SQL =
        QStringList{QStringLiteral("SELECT COD_CURS, NOM_CURS FROM FD_CURSO"), QStringLiteral("WHERE COD_EMPR = 2")};
    field.Titulos = QStringList{QStringLiteral("Código"), QStringLiteral("Nombre")};
    field.Variables = QStringList{QStringLiteral("NOM_CURS")};
    const bool ok = open([](TCaptura* c) {
        EXPECT_EQ(comboItems(c), (QStringList{QStringLiteral("Código"), QStringLiteral("Nombre")}));
        EXPECT_EQ(c->DBGrid1->model()->columnCount(), 2);
        EXPECT_EQ(c->DBGrid1->model()->rowCount(), 1);
        EXPECT_TRUE(c->edtBusqueda->text().isEmpty());
        EXPECT_TRUE(c->edtValor->text().isEmpty());
        c->BitBtnAceptar->click();
        return c->result();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(trimmed(field.Valores), QStringList{QStringLiteral("Otra empresa")});
    EXPECT_TRUE(messages.all.isEmpty()) << messages.all.join(u'|').toStdString();
}
}  // namespace
