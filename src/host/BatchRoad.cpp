#include "host/BatchRoad.h"

#include "clib/Exceptions.h"
#include "clib/FileNames.h"
#include "clib/StandardError.h"
#include "host/FormWalk.h"
#include "host/HostTexts.h"
#include "host/PrintedSheets.h"
#include "report/PageSink.h"
#include "report/PdfExport.h"
#include "report/PreparedReport.h"
#include "report/Report.h"

#include <functional>
#include <memory>

namespace {

//   ZHOST_SAVE_PREPARED=FILE  the prepared report in the engine's own file,
//       beside the PDF (a diagnostic for the benchmark, bench/).
QString savePreparedPath() { return FileNameFromBytes(qgetenv("ZHOST_SAVE_PREPARED")); }

// The sheet's pages go into the PDF while the report is prepared, so they
// are never all held at once. To save the whole prepared report the report
// keeps them instead.
class TOneSheet : public TSheetOutput {
public:
    TOneSheet(const QString& pdf, bool codes) : pdf_(pdf), codes_(codes) {}

    zrep::TPageSink* PagesOf(zrep::TfrxReport& report) override
    {
        coded_.reset();
        stream_.reset();
        if (!savePreparedPath().isEmpty()) return nullptr;
        stream_ = exporterOf(report).Open(pdf_, report.Template().Title);
        if (!codes_) return stream_.get();
        coded_ = std::make_unique<zrep::TCodedPageSink>(report, *stream_);
        return coded_.get();
    }

    void Shown(zrep::TfrxReport& report) override
    {
        if (stream_) {
            const std::unique_ptr<zrep::TPdfStream> stream = std::move(stream_);
            stream->Commit();
            return;
        }
        zrep::SavePreparedReport(report.Prepared(), savePreparedPath());
        if (codes_) exporterOf(report).Export(report.WithCodes(), pdf_);
        else
            exporterOf(report).Export(report, pdf_);
    }

private:
    // The data module's export settings, or the defaults without them.
    const zrep::TfrxPDFExport& exporterOf(const zrep::TfrxReport& report) const
    {
        return report.PDFExport ? *report.PDFExport : defaultExport_;
    }

    const QString pdf_;
    const bool codes_;                          // --codigo
    std::unique_ptr<zrep::TPdfStream> stream_;  // the sheet being written
    std::unique_ptr<zrep::TCodedPageSink> coded_;
    const zrep::TfrxPDFExport defaultExport_;
};

// Walks the form to the given session's sheet; `chosen`, when given, hears
// of the row accepted before the sheet is made.
void walk(TFormWalk& w, const THostOptions& o, const std::function<void(const TCourseRow&)>& chosen = {})
{
    w.Load();
    w.ChooseCompany(o.empresa);
    w.TypeDate(o.fecha);
    const TCourseRow wanted{o.parametro.trimmed(), o.secuencial.trimmed(), o.sesion.trimmed(), {}, {}};
    bool listed = true;
    TCourseRow row;
    const bool accepted = w.LookUp([&](const QList<TCourseRow>& rows) {
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].SameSession(wanted)) return row = rows[i], i;
        listed = false;
        return -1;
    });
    if (!listed) w.Stop(kMsgSessionNotListed.arg(wanted.Parametro, wanted.Secuencial, wanted.Sesion));
    if (!accepted) w.Stop(kMsgLookupNotAccepted);
    const struct {
        const char* list;
        const std::optional<QString>& hour;
        const char* which;
    } hours[] = {{"cmbHorInic", o.horaInicial, "inicial"}, {"cmbHorFina", o.horaFinal, "final"}};
    for (const auto& h : hours) {
        if (!h.hour) continue;
        const int index = w.Hours(h.list).indexOf(*h.hour);
        if (index < 0) w.Stop(kMsgHourNotInTimetable.arg(QLatin1String(h.which), *h.hour));
        w.ChooseHour(h.list, index);
    }
    w.TypeObservations(o.observaciones);
    if (chosen) chosen(row);
    w.Accept();
}

int printSheet(const THostOptions& options, const TConnectionArgs& connection)
{
    TPrintedSheets sheet(options);
    TFormWalk w(connection, sheet);
    try {
        try {
            sheet.Prepare();
        } catch (const Exception& e) {
            w.Stop(e.Message());
        }
        walk(w, options, [&](const TCourseRow& row) { sheet.Begin(row, w.DateText()); });
        try {
            sheet.Commit();
        } catch (const Exception& e) {
            w.Stop(e.Message());
        }
    } catch (const TFormWalk::Stopped&) {
        return 1;
    }
    PrintError(sheet.Summary());
    return 0;
}

}  // namespace

int RunBatchRoad(const THostOptions& options, const TConnectionArgs& connection)
{
    if (options.imprimir) return printSheet(options, connection);
    TOneSheet sheet(options.pdf, options.codigo);
    TFormWalk w(connection, sheet);
    try {
        walk(w, options);
        return 0;
    } catch (const TFormWalk::Stopped&) {
        return 1;
    }
}
