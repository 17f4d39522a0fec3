#include "DmFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "Application.h"
#include "TestSupport.h"

namespace {

QString PgConnInfo()
{
    return qEnvironmentVariable("ZAFREL_TEST_PG");
}

QString WithDbName(const QString& conninfo, const QString& db)
{
    QString s = conninfo;
    s.replace(QRegularExpression(QStringLiteral("dbname=\\S+")), QStringLiteral("dbname=") + db);
    return s;
}

// The libpq key=value string as QPSQL's connection settings.
void ConfigurePg(QSqlDatabase& db, const QString& conninfo)
{
    for (const QString& part : conninfo.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = part.section(u'=', 0, 0), value = part.section(u'=', 1);
        if (key == u"host") db.setHostName(value);
        if (key == u"port") db.setPort(value.toInt());
        if (key == u"dbname") db.setDatabaseName(value);
        if (key == u"user") db.setUserName(value);
    }
    db.setPassword(qEnvironmentVariable("ZAFREL_TEST_PG_PASSWORD"));
}

QStringList SchemaStatements()
{
    QFile f(QStringLiteral(ZAFREL_SOURCE_DIR "/db/schema.sql"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
        if (!line.trimmed().startsWith(QLatin1String("--"))) text += line + u'\n';
    QStringList out;
    for (const QString& s : text.split(u';'))
        if (!s.trimmed().isEmpty()) out << s;
    return out;
}

void RunAll(QSqlDatabase& db, const QStringList& statements)
{
    for (const QString& s : statements) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(s)) << s.toStdString() << "\n" << q.lastError().text().toStdString();
    }
}

} // namespace

std::string DriverName(const ::testing::TestParamInfo<QString>& info)
{
    return info.param.toStdString();
}

void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

void DataModuleTest::SetUp()
{
    const bool pg = GetParam() == u"PG";
    if (pg && PgConnInfo().isEmpty()) GTEST_SKIP() << "ZAFREL_TEST_PG no está definido";

    static int serial = 0;
    dbConnName_ = QStringLiteral("dmtest%1").arg(++serial);
    SDCOMConnection::Params params;
    params.Protocol = GetParam();
    if (pg) {
        pgDbName_ = QStringLiteral("zdm_%1_%2").arg(QCoreApplication::applicationPid()).arg(serial);
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), dbConnName_ + QStringLiteral("admin"));
            ConfigurePg(admin, PgConnInfo());
            ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
            RunAll(admin, {QStringLiteral("CREATE DATABASE ") + pgDbName_});
            admin.close();
        }
        QSqlDatabase::removeDatabase(dbConnName_ + QStringLiteral("admin"));
        params.Server = WithDbName(PgConnInfo(), pgDbName_);
        params.User = QStringLiteral("zafrel");
        params.Password = qEnvironmentVariable("ZAFREL_TEST_PG_PASSWORD");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), dbConnName_);
        ConfigurePg(db, params.Server);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    } else {
        params.Server = TempPath(dbConnName_ + QStringLiteral(".sqlite"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), dbConnName_);
        db.setDatabaseName(params.Server);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    const QStringList schema = SchemaStatements();
    ASSERT_FALSE(schema.isEmpty());
    Sql(schema);

    Application.Tag = 1;
    // The plug-in's load order: the data module, then the form it refers to.
    dm = Application.CreateForm<TDtmRuZeduz>(QStringLiteral("DtmRuZeduz"));
    form = new QWidget;
    form->setObjectName(QStringLiteral("FrmRuZeduz"));
    Application.Own(form);
    conn = new SDCOMConnection(form);
    conn->setObjectName(QStringLiteral("DCOMCnction"));
    conn->SetParams(params);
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
    Application.DestroyAll();
    dm = nullptr;
    if (dbConnName_.isEmpty()) return;
    QSqlDatabase::database(dbConnName_, false).close();
    QSqlDatabase::removeDatabase(dbConnName_);
    if (!pgDbName_.isEmpty()) {
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), dbConnName_ + QStringLiteral("admin"));
            ConfigurePg(admin, PgConnInfo());
            if (admin.open()) QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + pgDbName_);
            admin.close();
        }
        QSqlDatabase::removeDatabase(dbConnName_ + QStringLiteral("admin"));
    }
}

void DataModuleTest::Sql(const QStringList& statements)
{
    QSqlDatabase db = QSqlDatabase::database(dbConnName_);
    RunAll(db, statements);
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
