#pragma once
// The attendance sheet's template over in-memory tables shaped like the data
// module's: a session header table whose scroll handler rebuilds the attendee
// table for the current session, as the data module does, and a company table
// holding the logo.
#include "dataset/ClientDataSet.h"
#include "dataset/DataSet.h"
#include "report/DBDataset.h"
#include "report/PreparedReport.h"
#include "report/Report.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QVariant>

struct Attendee {
    QString Name;
    double Id = 0;
    QString Unit, SubUnit;
};

struct Session {
    int Code = 7;
    QString Name = QStringLiteral("Inducción corporativa");
    QString Responsible = QStringLiteral("Peña Muñoz Ángela");
    QList<Attendee> Attendees;
};

class SheetFixture {
public:
    SheetFixture();
    void AddSession(const Session& s);
    // Company logo bytes; empty leaves BMP_REPO null.
    void SetLogo(const QByteArray& bytes);
    const zrep::PreparedReport& Prepare();

    TClientDataSet Header, Rows, Companies;
    zrep::TfrxDBDataset HeaderDs, RowsDs, CompaniesDs;
    zrep::TfrxReport Report;
    QHash<QString, QVariant> Variables;
    QMap<int, QList<Attendee>> AttendeesBySession;
    int Scrolls = 0;  // header rows visited (scroll handler runs)
};

// `n` attendees with short names, numbered so their order is known.
QList<Attendee> Attendees(int n);
// Views of `page` named `name`, in drawing order.
std::vector<const zrep::PreparedView*> ViewsNamed(const zrep::PreparedPage& page, const QString& name);
const zrep::PreparedView* ViewNamed(const zrep::PreparedPage& page, const QString& name);
// Views of every page named `name`: how often a band printed.
int CountViews(const zrep::PreparedReport& r, const QString& name);
QString TemplatePath();
QByteArray PngBytes(int w, int h);
QByteArray ImageBytes(int w, int h, const char* format);
