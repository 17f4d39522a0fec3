#include "host/DayBatch.h"

#include "clib/Application.h"
#include "clib/Exceptions.h"
#include "clib/FileNames.h"
#include "clib/FormatSettings.h"
#include "clib/StandardError.h"
#include "clib/SystemErrors.h"
#include "clib/TemporaryFiles.h"
#include "dataset/RemoteDataSet.h"
#include "host/FormWalk.h"
#include "host/HostTexts.h"
#include "host/PrintedSheets.h"
#include "report/PageSink.h"
#include "report/PdfExport.h"
#include "report/Report.h"
#include "report/ReportTemplate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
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

    // The folder of --carpeta, made when missing. A symbolic link is
    // refused, as --pdf refuses one: whoever may write beside it could point
    // it anywhere. Raises Exception.
    void Prepare()
    {
        if (folder_.isEmpty()) return;
        const QByteArray dir = FileNameBytes(folder_);
        struct stat st {};
        if (lstat(dir.constData(), &st) != 0) {
            if (errno != ENOENT || mkdir(dir.constData(), 0777) != 0 || lstat(dir.constData(), &st) != 0)
                throw Exception(kMsgNoFolder.arg(FileNameAsText(folder_), SystemErrorText(errno)));
            createdFolder_ = true;
            madeFolder_ = TTemporaryPath(dir, TTemporaryPath::Kind::Folder);
        }
        if (S_ISLNK(st.st_mode)) throw Exception(kMsgFolderLink.arg(FileNameAsText(folder_)));
        if (!S_ISDIR(st.st_mode)) throw Exception(kMsgNotFolder.arg(FileNameAsText(folder_)));
        folderId_ = {st.st_dev, st.st_ino};
    }

    // The session whose sheet comes next.
    void Begin(const TCourseRow& session, const QString&)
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

    // A sheet of its own file is written out to the disk at once: the batch
    // keeps no finished sheet in memory and no file open, whatever the
    // number of sessions.
    void Shown(zrep::TfrxReport&) override
    {
        if (!files_.empty()) files_.back().stream->Finish();
        ++sheets_;
    }

    // Puts every file in place, all or nothing: every sheet is on the disk
    // and every target checked before the first rename, and a failure after
    // it takes the renames back (TPdfStream::CommitAll).
    void Commit()
    {
        if (one_) one_->Commit();
        if (!folder_.isEmpty()) {
            struct stat st {};
            if (lstat(FileNameBytes(folder_).constData(), &st) != 0 || !S_ISDIR(st.st_mode)
                || std::pair(st.st_dev, st.st_ino) != folderId_)
                throw Exception(kMsgFolderChanged.arg(FileNameAsText(folder_)));
            std::vector<zrep::TPdfStream*> streams;
            for (const File& f : files_) streams.push_back(f.stream.get());
            zrep::TPdfStream::CommitAll(streams);
        }
        committed_ = true;
        madeFolder_.Forget();
    }

    // The last line: the sheets written, and where.
    QString Summary() const
    {
        if (folder_.isEmpty())
            return sheets_ == 1 ? kMsgOneFileOneSheet.arg(FileNameAsText(pdf_))
                                : kMsgOneFile.arg(sheets_).arg(FileNameAsText(pdf_));
        return sheets_ == 1 ? kMsgFolderOneSheet.arg(FileNameAsText(folder_))
                            : kMsgFolder.arg(sheets_).arg(FileNameAsText(folder_));
    }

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
    TTemporaryPath madeFolder_;  // until the batch's files are in it
    std::pair<dev_t, ino_t> folderId_{};
    bool committed_ = false;
};

// The sessions of the company with a timetable on the date: the course
// lookup offers sessions of every date, and trying each one through the form
// would open the lookup once per session of every date.
struct TDaySessions {
    QList<TCourseRow> Held;        // whose date range holds the day
    QList<TCourseRow> OutOfRange;  // whose timetable alone has it
    QDate Date;
};

TDaySessions timetabled(TFormWalk& w, int company, const QDate& date)
{
    SClientDataSet days;
    days.ProviderName = kProviderTemporal;
    days.RemoteServer = &w.Connection();
    days.SetCommandText(kSqlDaySessions);
    days.ParamByName(QStringLiteral("P_FEC_SESI")).SetAsDate(date);
    days.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsInteger(qint32(company));
    days.ParamByName(QStringLiteral("P_ANO_CALE")).SetAsWord(quint16(date.year()));
    days.ParamByName(QStringLiteral("P_MES_CALE")).SetAsWord(quint16(date.month()));
    days.ParamByName(QStringLiteral("P_DIA_CALE")).SetAsWord(quint16(date.day()));
    days.Open();
    TDaySessions found;
    found.Date = date;
    for (days.First(); !days.Eof(); days.Next()) {
        const TCourseRow row{days.FieldByName(QStringLiteral("RMT_PARA"))->AsString().trimmed(),
                             days.FieldByName(QStringLiteral("RMT_PLCU"))->AsString().trimmed(),
                             days.FieldByName(QStringLiteral("COD_SESI"))->AsString().trimmed(),
                             {},
                             {}};
        (days.FieldByName(QStringLiteral("NUM_RANG"))->AsInteger() > 0 ? found.Held : found.OutOfRange).append(row);
    }
    days.Close();
    return found;
}

// Walks the form to each session of the day, in the order of the course
// lookup (its first opening gives it), and hands each to `each` with its row
// accepted, so the form holds its timetable of the day; `k` counts from 0 up
// to `n`. A session whose date range does not hold the day would print a page
// header and nothing else: it is left out, with a line in the list's order.
// Returns the number of sessions walked.
int forEachSession(TFormWalk& w, const TDaySessions& today,
                   const std::function<void(const TCourseRow& session, qsizetype k, qsizetype n)>& each)
{
    QList<TCourseRow> order, omitted;
    bool read = false;
    for (qsizetype k = 0; !read || k < order.size(); ++k) {
        const bool accepted = w.LookUp([&](const QList<TCourseRow>& rows) {
            if (!read) {
                for (const TCourseRow& r : rows) {
                    if (indexOf(today.Held, r) >= 0) {
                        if (indexOf(order, r) < 0) order << r;
                    } else if (indexOf(today.OutOfRange, r) >= 0 && indexOf(omitted, r) < 0) {
                        omitted << r;
                        PrintError(kMsgOutOfRange.arg(r.Sesion, r.Parametro, r.Secuencial, DateToStr(today.Date)));
                    }
                }
                read = true;
            }
            return k < order.size() ? indexOf(rows, order[k]) : -1;
        });
        if (k >= order.size()) break;  // no session of the list is held that day
        const TCourseRow& s = order[k];
        if (!accepted) w.Stop(kMsgGone.arg(s.Sesion, s.Parametro, s.Secuencial));
        each(s, k, order.size());
    }
    return int(order.size());
}

// The form loaded for the company and the date, and the sessions that have a
// timetable that day; a date without any stops the walk with the form's own
// message.
TDaySessions daySessions(TFormWalk& w, const THostOptions& o)
{
    w.Load();
    w.ChooseCompany(o.empresa);
    w.TypeDate(o.fecha);
    TDaySessions today;
    try {
        // The form has checked the date and keeps the company; both are
        // read as the form reads them.
        today = timetabled(w, int(Application.Tag), StrToDate(w.DateText()));
    } catch (const Exception& e) {
        w.Stop(e.Message());
    }
    if (today.Held.isEmpty() && today.OutOfRange.isEmpty()) w.Stop(kMsgNoSessions);
    return today;
}

// The listing of `zhost sesiones` writes no sheet.
class TNoSheets : public TSheetOutput {
public:
    zrep::TPageSink* PagesOf(zrep::TfrxReport&) override { return nullptr; }
    void Shown(zrep::TfrxReport&) override {}
};

// Columns of the listing: the values --parametro, --secuencial and --sesion
// take, the session's time slots, and the course last, as it has no width.
QString table(const QList<QStringList>& rows)
{
    QList<qsizetype> width(rows[0].size() - 1, 0);
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c + 1 < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
    QString out;
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c + 1 < row.size(); ++c) out += row[c].leftJustified(width[c] + 2);
        out += row.last() + u'\n';
    }
    return out;
}

}  // namespace

int RunDaySessions(const THostOptions& options, const TConnectionArgs& connection)
{
    TNoSheets none;
    TFormWalk w(connection, none);
    QList<QStringList> rows{{kColParametro, kColSecuencial, kColSesion, kColHorario, kColCurso}};
    try {
        const TDaySessions today = daySessions(w, options);
        const int n = forEachSession(w, today, [&](const TCourseRow& s, qsizetype, qsizetype) {
            const QStringList starts = w.Hours("cmbHorInic");
            const QStringList ends = w.Hours("cmbHorFina");
            // As the form lists them: the first is the one it chooses, which
            // the day's sheet and the single sheet without hours print.
            QStringList timetable;
            for (qsizetype i = 0; i < starts.size(); ++i)
                timetable << kMsgSlot.arg(starts[i], i < ends.size() ? ends[i] : QString());
            rows.append({s.Parametro, s.Secuencial, s.Sesion, timetable.join(QStringLiteral(", ")),
                         s.CodCurs + u' ' + s.NomCurs});
        });
        if (n == 0) w.Stop(kMsgNoSessions);
    } catch (const TFormWalk::Stopped&) {
        return 1;
    }
    // Course names from the database reach a terminal too.
    std::fputs(TerminalText(table(rows)).constData(), stdout);
    return 0;
}

namespace {

// The day's walk into `sheets` (TDaySheets, files; TPrintedSheets, a printer):
// prepared before the form loads, each session begun before its Accept,
// everything committed once every sheet is ready.
template<class Sheets> int runDay(Sheets& sheets, const THostOptions& options, const TConnectionArgs& connection)
{
    TFormWalk w(connection, sheets);
    try {
        try {
            sheets.Prepare();
        } catch (const Exception& e) {
            w.Stop(e.Message());
        }
        const TDaySessions today = daySessions(w, options);
        // Each session's sheet as a user walks it: the hours the form
        // chooses, as the single sheet prints them, unless the given hours
        // are in this session's lists; the observations, Accept.
        const int n = forEachSession(w, today, [&](const TCourseRow& s, qsizetype k, qsizetype count) {
            PrintError(
                kMsgProgress.arg(k + 1).arg(count).arg(s.CodCurs, s.NomCurs, s.Parametro, s.Secuencial, s.Sesion));
            const struct {
                const char* list;
                const std::optional<QString>& hour;
            } given[] = {{"cmbHorInic", options.horaInicial}, {"cmbHorFina", options.horaFinal}};
            for (const auto& g : given)
                if (g.hour)
                    if (const qsizetype i = w.Hours(g.list).indexOf(*g.hour); i >= 0) w.ChooseHour(g.list, int(i));
            w.TypeObservations(options.observaciones);
            sheets.Begin(s, w.DateText());
            w.Accept();
        });
        if (n == 0) w.Stop(kMsgNoSessions);
        try {
            sheets.Commit();
        } catch (const Exception& e) {
            w.Stop(e.Message());
        }
    } catch (const TFormWalk::Stopped&) {
        return 1;
    }
    PrintError(sheets.Summary());
    return 0;
}

}  // namespace

int RunDayBatch(const THostOptions& options, const TConnectionArgs& connection)
{
    if (options.imprimir) {
        TPrintedSheets printed(options);
        return runDay(printed, options, connection);
    }
    TDaySheets files(options);
    return runDay(files, options, connection);
}
