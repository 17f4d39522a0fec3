// The whole road in one process: the export a host calls, the form driven as
// a user drives it, and the prepared sheet read back view by view.
#include "boundary/ZBoundary.h"
#include "clib/Application.h"
#include "framework/RptPreview.h"
#include "report/PreparedReport.h"
#include "report/Report.h"
#include "setup/DatabaseSetup.h"
#include "setup/DemoData.h"
#include "support/LinkedModule.h"
#include "support/LookupAnswer.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
QStringList texts(const zrep::PreparedReport& r, const QString& view)
{
    QStringList l;
    for (const zrep::PreparedPage& p : r.Pages)
        for (const zrep::PreparedView& v : p.Views)
            if (v.Name == view) l << v.PlainText();
    return l;
}
}  // namespace

TEST(WholeRoad, FromTheLoadExportToThePreparedSheet)
{
    const QString db = TempPath(QStringLiteral("road-demo.sqlite"));
    InitDatabase({QStringLiteral("SQLITE"), db, QString(), QString()}, true);
    const TSessionRef s = DemoSession();
    MessageRecorder rec;
    zrep::PreparedReport sheet;
    SetRptPreviewArrangement([&](zrep::TfrxReport& r) { sheet = r.Prepared(); });

    const std::uintptr_t wid = ZOpLoadDllW(0, w(QStringLiteral("SQLITE")), w(QStringLiteral("ZAFREL")), w(db), u"", u"",
                                           w(QString::number(s.Empresa)), u"", u"20.0;16/12/2026");
    QWidget* form = QWidget::find(WId(wid));
    ASSERT_NE(form, nullptr) << rec.all.join(u'\n').toStdString();
    form->findChild<QLineEdit*>(QStringLiteral("EdtFecSesi"))->setText(s.Fecha.toString(QStringLiteral("dd/MM/yyyy")));
    {
        ModalAnswer pick(
            [&](QDialog* d) { return AcceptLookupRow(d, SessionRow(s.Parametro, s.Secuencial, s.Sesion)); });
        form->findChild<QAbstractButton*>(QStringLiteral("ZPFieldCodCurs"))->click();
    }
    auto* start = form->findChild<QComboBox*>(QStringLiteral("cmbHorInic"));
    ASSERT_GE(start->count(), 2);
    start->setCurrentIndex(1);
    form->findChild<QPlainTextEdit*>(QStringLiteral("MmoObsErva"))->setPlainText(QStringLiteral("  Puntualidad.\n"));
    form->findChild<QAbstractButton*>(QStringLiteral("BitBtnAcepta"))->click();
    ASSERT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();
    ASSERT_FALSE(sheet.Empty());

    EXPECT_EQ(texts(sheet, QStringLiteral("Memo12")).value(0), QStringLiteral("Benítez Ruiz Óscar Iván"));
    EXPECT_EQ(texts(sheet, QStringLiteral("Memo45")).value(0), QStringLiteral("SEGURIDAD Y SALUD EN EL TRABAJO"));
    EXPECT_EQ(texts(sheet, QStringLiteral("Memo46")).value(0), QStringLiteral("101"));
    EXPECT_EQ(texts(sheet, QStringLiteral("Memo23")).value(0), QString::number(s.Sesion));
    EXPECT_EQ(texts(sheet, QStringLiteral("MmoHorario")).value(0),
              QStringLiteral("De %1 Hasta %2")
                  .arg(start->currentText(), form->findChild<QComboBox*>(QStringLiteral("cmbHorFina"))->currentText()));
    EXPECT_EQ(texts(sheet, QStringLiteral("Memo37")).value(0), QStringLiteral("ORDÓÑEZ CASTAÑO LUZ MARINA"));
    EXPECT_EQ(texts(sheet, QStringLiteral("Memo40")).value(0), QStringLiteral("2026 DICIEMBRE 16"));
    EXPECT_EQ(texts(sheet, QStringLiteral("Memo9")).value(0), QStringLiteral("Observaciones: Puntualidad."));
    const QStringList names = texts(sheet, QStringLiteral("Memo32"));
    EXPECT_EQ(names.size(), s.Attendees);
    EXPECT_EQ(names.value(0), QStringLiteral("Fabio Abad Álvarez"));
    const QStringList numbers = texts(sheet, QStringLiteral("SysMemo1"));
    EXPECT_EQ(numbers.value(0), QStringLiteral("1"));
    EXPECT_EQ(numbers.value(names.size() - 1), QString::number(names.size()));

    ZOpUnLoadDll();
    SetRptPreviewArrangement({});
    EXPECT_EQ(Application.FindComponent(QStringLiteral("FrmRuZeduz")), nullptr);
}
