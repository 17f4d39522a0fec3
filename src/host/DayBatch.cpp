#include "host/DayBatch.h"

#include "clib/Application.h"
#include "clib/Exceptions.h"
#include "clib/FileNames.h"
#include "clib/FormatSettings.h"
#include "dataset/RemoteDataSet.h"
#include "host/FormWalk.h"
#include "host/HostTexts.h"
#include "report/PageSink.h"
#include "report/PdfExport.h"
#include "report/Report.h"
#include "report/ReportTemplate.h"

#include <QTime>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A part of a file name: letters and digits stay, anything else (a slash, a
// dot, a blank) becomes "_", so a course code cannot lead out of the folder.
QString namePart(const QString& text)
{
    QString out;
    for (QChar ch : text) out += ch.isLetterOrNumber() ? ch : QChar(u'_');
    return out.isEmpty() ? QStringLiteral("_") : out;
}

QString fileNameOf(const TCourseRow& s)
{
    return kMsgFileName.arg(namePart(s.CodCurs), namePart(s.Parametro), namePart(s.Secuencial), namePart(s.Sesion));
}

// The slot that starts first; hours that are no time of day come after the
// others, in their order.
int firstSlot(const QStringList& starts)
{
    int best = -1;
    QTime bestTime;
    for (int i = 0; i < starts.size(); ++i) {
        QTime t;
        for (const char* format : {"HH:mm", "H:mm", "HH:mm:ss", "H:mm:ss"}) {
            t = QTime::fromString(starts[i].trimmed(), QLatin1String(format));
            if (t.isValid()) break;
        }
        if (!t.isValid()) continue;
        if (best < 0 || t < bestTime) best = i, bestTime = t;
    }
    return best < 0 ? 0 : best;
}

int indexOf(const QList<TCourseRow>& rows, const TCourseRow& session)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].SameSession(session)) return i;
    return -1;
}

// The sheets of the batch: their pages are streamed into the PDF files while
// each report is prepared, and nothing is put in place until Commit.
class TDaySheets : public TSheetOutput {
public:
    explicit TDaySheets(const THostOptions& o) : pdf_(o.pdf), folder_(o.carpeta), codes_(o.codigo) {}

    ~TDaySheets() override
    {
        files_.clear();
        one_.reset();
        // A folder made for this batch goes again when it stayed empty.
        if (createdFolder_ && !committed_) rmdir(FileNameBytes(folder_).constData());
    }

    // The folder of --carpeta, made when missing. Raises Exception.
    void PrepareFolder()
    {
        if (folder_.isEmpty()) return;
        const QByteArray dir = FileNameBytes(folder_);
        struct stat st {};
        if (stat(dir.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) throw Exception(kMsgNotFolder.arg(FileNameAsText(folder_)));
            return;
        }
        if (mkdir(dir.constData(), 0777) != 0)
            throw Exception(kMsgNoFolder.arg(FileNameAsText(folder_), QString::fromLocal8Bit(std::strerror(errno))));
        createdFolder_ = true;
    }

    // The session whose sheet comes next.
    void Begin(const TCourseRow& session)
    {
        if (folder_.isEmpty()) return;
        QString path = folder_;
        if (!path.endsWith(u'/')) path += u'/';
        files_.push_back({path + fileNameOf(session), nullptr});
    }

    zrep::TPageSink* PagesOf(zrep::TfrxReport& report) override
    {
        const zrep::TfrxPDFExport& exporter = report.PDFExport ? *report.PDFExport : defaultExport_;
        zrep::TPageSink* pages = nullptr;
        if (folder_.isEmpty()) {
            if (!one_) one_ = exporter.Open(pdf_, report.Template().Title);
            pages = one_.get();
        } else {
            File& f = files_.back();
            f.stream.reset();
            f.stream = exporter.Open(f.path, report.Template().Title);
            pages = f.stream.get();
        }
        if (!codes_) return pages;
        // Each sheet's pages are numbered from 1 in their codes.
        coded_ = std::make_unique<zrep::TCodedPageSink>(report, *pages);
        return coded_.get();
    }

    void Shown(zrep::TfrxReport&) override { ++sheets_; }

    // Puts every file in place. Each target is checked again first, so a
    // file that may not be replaced stops the batch before any is renamed.
    void Commit()
    {
        if (one_) one_->Commit();
        for (const File& f : files_) f.stream->CheckTarget();
        for (const File& f : files_) f.stream->Commit();
        committed_ = true;
    }

    int Sheets() const { return sheets_; }

private:
    struct File {
        QString path;
        std::unique_ptr<zrep::TPdfStream> stream;
    };
    const QString pdf_;
    const QString folder_;
    const bool codes_;  // --codigo
    const zrep::TfrxPDFExport defaultExport_;
    std::unique_ptr<zrep::TCodedPageSink> coded_;
    std::unique_ptr<zrep::TPdfStream> one_;
    std::vector<File> files_;
    int sheets_ = 0;
    bool createdFolder_ = false;
    bool committed_ = false;
};

// The sessions of the company with a timetable on the date: the course
// lookup offers sessions of every date, and trying each one through the form
// would open the lookup once per session of every date.
QList<TCourseRow> timetabled(TFormWalk& w, int company, const QDate& date)
{
    SClientDataSet days;
    days.ProviderName = kProviderTemporal;
    days.RemoteServer = &w.Connection();
    days.SetCommandText(kSqlDaySessions);
    days.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsInteger(qint32(company));
    days.ParamByName(QStringLiteral("P_ANO_CALE")).SetAsWord(quint16(date.year()));
    days.ParamByName(QStringLiteral("P_MES_CALE")).SetAsWord(quint16(date.month()));
    days.ParamByName(QStringLiteral("P_DIA_CALE")).SetAsWord(quint16(date.day()));
    days.Open();
    QList<TCourseRow> found;
    for (days.First(); !days.Eof(); days.Next())
        found.append({days.FieldByName(QStringLiteral("RMT_PARA"))->AsString().trimmed(),
                      days.FieldByName(QStringLiteral("RMT_PLCU"))->AsString().trimmed(),
                      days.FieldByName(QStringLiteral("COD_SESI"))->AsString().trimmed(),
                      {},
                      {}});
    days.Close();
    return found;
}

// Each session's sheet as a user walks it: the lookup (whose first opening
// gives the order), its first time slot or the given hours, Accept.
int walkSessions(TFormWalk& w, const THostOptions& o, TDaySheets& sheets, const QList<TCourseRow>& today)
{
    QList<TCourseRow> order;
    bool read = false;
    for (qsizetype k = 0; !read || k < order.size(); ++k) {
        const bool accepted = w.LookUp([&](const QList<TCourseRow>& rows) {
            if (!read) {
                for (const TCourseRow& r : rows)
                    if (indexOf(today, r) >= 0 && indexOf(order, r) < 0) order << r;
                read = true;
            }
            return k < order.size() ? indexOf(rows, order[k]) : -1;
        });
        if (k >= order.size()) break;  // no session of the list has a timetable that day
        const TCourseRow& s = order[k];
        if (!accepted) w.Stop(kMsgGone.arg(s.Sesion, s.Parametro, s.Secuencial));
        PrintLine(
            kMsgProgress.arg(k + 1).arg(order.size()).arg(s.CodCurs, s.NomCurs, s.Parametro, s.Secuencial, s.Sesion));
        const QStringList starts = w.Hours("cmbHorInic");
        const QStringList ends = w.Hours("cmbHorFina");
        const int slot = firstSlot(starts);
        const qsizetype start = o.horaInicial ? starts.indexOf(*o.horaInicial) : -1;
        const qsizetype end = o.horaFinal ? ends.indexOf(*o.horaFinal) : -1;
        w.ChooseHour("cmbHorInic", int(start >= 0 ? start : slot));
        w.ChooseHour("cmbHorFina", int(end >= 0 ? end : std::min<qsizetype>(slot, ends.size() - 1)));
        w.TypeObservations(o.observaciones);
        sheets.Begin(s);
        w.Accept();
    }
    return int(order.size());
}

}  // namespace

int RunDayBatch(const THostOptions& options, const TConnectionArgs& connection)
{
    TDaySheets sheets(options);
    TFormWalk w(connection, sheets);
    try {
        try {
            sheets.PrepareFolder();
        } catch (const Exception& e) {
            w.Stop(e.Message());
        }
        w.Load();
        w.ChooseCompany(options.empresa);
        w.TypeDate(options.fecha);
        QList<TCourseRow> today;
        try {
            // The form has checked the date and keeps the company; both are
            // read as the form reads them.
            today = timetabled(w, int(Application.Tag), StrToDate(w.DateText()));
        } catch (const Exception& e) {
            w.Stop(e.Message());
        }
        if (today.isEmpty() || walkSessions(w, options, sheets, today) == 0) w.Stop(kMsgNoSessions);
        try {
            sheets.Commit();
        } catch (const Exception& e) {
            w.Stop(e.Message());
        }
    } catch (const TFormWalk::Stopped&) {
        return 1;
    }
    PrintLine(options.carpeta.isEmpty() ? kMsgOneFile.arg(sheets.Sheets()).arg(FileNameAsText(options.pdf))
                                        : kMsgFolder.arg(sheets.Sheets()).arg(FileNameAsText(options.carpeta)));
    return 0;
}
