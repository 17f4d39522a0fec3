#pragma once
// The data module of the attendance-signature report: the remote datasets of
// the session header and its attendees, the lookups that turn their codes
// into names, the local attendee table the report reads, and the report
// objects.
//
// One instance, "DtmRuZeduz", created before the parameter form "FrmRuZeduz".
// The remote datasets name their connection "FrmRuZeduz.DCOMCnction"; it is
// resolved when a dataset opens, so nothing here opens at creation.
//
// Road of one report: the form opens QryFdDplse; its handlers derive the
// header's names and (re)open QryFdDplin for the header row; every attendee
// row derives its names and units, and the after-open handler copies the
// attendees into RpFdDplin, which keeps them in surname order. Nothing is
// cached: every calculation repeats every lookup.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSet.h"
#include "dataset/RemoteDataSet.h"
#include "report/DBDataset.h"
#include "report/PdfExport.h"
#include "report/Report.h"

class QComboBox;
class QWidget;

class TDtmRuZeduz : public QObject {
    Q_OBJECT
public:
    explicit TDtmRuZeduz(QObject* parent = nullptr);
    ~TDtmRuZeduz() override;

    // Components, in the order they are created; object names are these names.
    SClientDataSet* QryQbe;
    SClientDataSet* QryFdDplse;
    SClientDataSet* QryFdDplin;
    SClientDataSet* QryGnTerce;
    SClientDataSet* QryBiEmple;
    SClientDataSet* QryGnNivel;
    zrep::TfrxReport* frxRptRuZeduz;
    SClientDataSet* QryGnEmpre;
    zrep::TfrxPDFExport* frxPDFExport;
    SClientDataSet* QryFdParam;
    SClientDataSet* QryFdEntid;
    zrep::TfrxDBDataset* frxDBDtsFdDplse;
    zrep::TfrxDBDataset* frxDBDtsFdDplin;
    zrep::TfrxDBDataset* frxDBDtsGnEmpre;
    TClientDataSet* RpFdDplin;

    // Written by the report request, read by the report.
    QString gStObsErva;
    QDateTime gDtFecSesi;

    // The session-header statement for a database driver: the Oracle variant
    // for exactly "ORA", the general one for any other name.
    static const QString& SessionHeaderStatement(const QString& driver);

    // Event handlers (wired to their datasets at creation).
    void QryFdDplseAfterOpen(TDataSet* DataSet);
    void QryFdDplseAfterScroll(TDataSet* DataSet);
    void QryFdDplseCalcFields(TDataSet* DataSet);
    void QryFdDplinAfterOpen(TDataSet* DataSet);
    void QryFdDplinCalcFields(TDataSet* DataSet);
    void frxRptRuZeduzGetValue(const QString& VarName, QVariant& Value);

    // The parameter form's general-purpose query, looked up on the form
    // "FrmRuZeduz" at every use. A dataset set here takes its place (tests,
    // or a host without that form); nullptr goes back to the form's.
    // Raises EDatabaseError when neither exists.
    SClientDataSet* QryAuxiliar() const;
    void SetQryAuxiliar(SClientDataSet* query) { qryAuxiliar_ = query; }

private:
    void openAttendees();
    void resolveUnits(TDataSet* attendee);
    void sendAhead(TDataSet* attendees, int from);
    // The dataset of a name lookup (TNameLookup::Dataset).
    SClientDataSet* nameDataset(int on) const;
    QComboBox* formCombo(const QString& name) const;

    QPointer<SClientDataSet> qryAuxiliar_;
    // The attendee rows whose lookups were last sent ahead: rows From to To
    // (excluded) of the attendee list's open number Opens.
    struct {
        unsigned Opens = 0;
        int From = 0, To = 0;
    } ahead_;
};
