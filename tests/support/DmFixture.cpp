#include "support/DmFixture.h"

#include "clib/Application.h"

void DataModuleTest::SetUp()
{
    DriverTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;

    Application.Tag = 1;
    // The plug-in's load order: the data module, then the form it refers to.
    dm = Application.CreateForm<TDtmRuZeduz>(QStringLiteral("DtmRuZeduz"));
    form = new QWidget;
    form->setObjectName(QStringLiteral("FrmRuZeduz"));
    Application.Own(form);
    conn = new SDCOMConnection(form);
    conn->setObjectName(QStringLiteral("DCOMCnction"));
    conn->SetParams(db().Params());
    aux = new SClientDataSet(form);
    aux->setObjectName(QStringLiteral("QryAuxiliar"));
    aux->ProviderName = QStringLiteral("DtsPAuxiliar");
    aux->RemoteServer = conn;
    cmbHorInic = new QComboBox(form);
    cmbHorInic->setObjectName(QStringLiteral("cmbHorInic"));
    cmbHorFina = new QComboBox(form);
    cmbHorFina->setObjectName(QStringLiteral("cmbHorFina"));
    Server().OnStatement = [this](const QString& text, const QVector<QVariant>&) { sent << text; };
}

void DataModuleTest::TearDown()
{
    // The form's connection goes before the database does.
    Application.DestroyAll();
    dm = nullptr;
    DriverTest::TearDown();
}

void DataModuleTest::Sql(const QStringList& statements)
{
    for (const QString& s : statements)
        if (!db().Exec(s)) return;
}

void DataModuleTest::OpenHeader(int para, int plcu, const QDate& day, const QString& sesi, int year, int month,
                                int mday)
{
    SClientDataSet* q = dm->QryFdDplse;
    q->Close();
    q->SetCommandText(QString());
    q->SetCommandText(TDtmRuZeduz::SessionHeaderStatement(QStringLiteral("PG")));
    q->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(qint16(Application.Tag));
    q->ParamByName(QStringLiteral("P_RMT_PARA")).SetAsSmallInt(qint16(para));
    q->ParamByName(QStringLiteral("P_RMT_PLCU")).SetAsSmallInt(qint16(plcu));
    q->ParamByName(QStringLiteral("P_FEC_SESI")).SetAsDate(day);
    q->ParamByName(QStringLiteral("P_COD_SESI")).SetAsString(sesi);
    q->ParamByName(QStringLiteral("P_ANO_CALE")).SetAsWord(quint16(year));
    q->ParamByName(QStringLiteral("P_MES_CALE")).SetAsWord(quint16(month));
    q->ParamByName(QStringLiteral("P_DIA_CALE")).SetAsWord(quint16(mday));
    q->Open();
}

void DataModuleTest::OpenAttendees(int para, int plcu, int sesi)
{
    SClientDataSet* q = dm->QryFdDplin;
    q->Close();
    q->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(qint16(Application.Tag));
    q->ParamByName(QStringLiteral("P_RMT_PARA")).SetAsSmallInt(qint16(para));
    q->ParamByName(QStringLiteral("P_RMT_PLCU")).SetAsSmallInt(qint16(plcu));
    q->ParamByName(QStringLiteral("P_COD_SESI")).SetAsInteger(sesi);
    q->Open();
}

QList<AttendeeLine> DataModuleTest::ReportLines() const
{
    QList<AttendeeLine> out;
    TClientDataSet* t = dm->RpFdDplin;
    for (t->First(); !t->Eof(); t->Next())
        out.append({t->FieldByName(QStringLiteral("IDE_NTIF"))->AsFloat(),
                    t->FieldByName(QStringLiteral("NOM_ASIS"))->AsString(),
                    t->FieldByName(QStringLiteral("APE_ASIS"))->AsString(),
                    t->FieldByName(QStringLiteral("NOM_DEPE"))->AsString(),
                    t->FieldByName(QStringLiteral("NOM_DEP1"))->AsString()});
    return out;
}
