#pragma once
// The data module as the plug-in creates it, on a fresh database per driver,
// and a stand-in for the parameter form with the parts the data module
// reaches: the connection, the general-purpose query and the two hour lists.
#include <QComboBox>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "dataset/DCOMConnection.h"
#include "dataset/RemoteDataSet.h"
#include "plugin/DRuZeduz/DRuZeduz.h"
#include "server/DataServer.h"
#include "support/TestDb.h"

struct AttendeeLine {
    double Ide = 0;
    QString Name, Surname, Unit, SubUnit;
};

class DataModuleTest : public DriverTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs fixture statements; a failing one fails the test with the driver's text.
    void Sql(const QStringList& statements);

    // Opens the session header as the report request does.
    void OpenHeader(int para, int plcu, const QDate& day, const QString& sesi, int year, int month, int mday);
    // Opens the attendee list of a session directly.
    void OpenAttendees(int para, int plcu, int sesi);
    // RpFdDplin in the order the report reads it.
    QList<AttendeeLine> ReportLines() const;

    TDataServer& Server() { return conn->Server(); }

    TDtmRuZeduz* dm = nullptr;
    QWidget* form = nullptr;
    SDCOMConnection* conn = nullptr;
    SClientDataSet* aux = nullptr;
    QComboBox* cmbHorInic = nullptr;
    QComboBox* cmbHorFina = nullptr;
    // Every statement text the data server ran, in order.
    QStringList sent;
};
