#include "host/SignedSheets.h"

#include "clib/Application.h"
#include "clib/Exceptions.h"
#include "clib/FileNames.h"
#include "clib/StandardError.h"
#include "host/FormWalk.h"
#include "host/HostTexts.h"
#include "host/ScanLibrary.h"
#include "report/PreparedReport.h"
#include "report/Report.h"
#include "scan/SheetViews.h"

#include <cstdio>
#include <map>
#include <tuple>

namespace {

// The sheets made again, kept whole: the pages of a report are not sent on.
class TKeptSheets : public TSheetOutput {
public:
    zrep::TPageSink* PagesOf(zrep::TfrxReport&) override { return nullptr; }
    void Shown(zrep::TfrxReport& report) override
    {
        last_ = report.Prepared();
        code_ = report.SheetCode;
    }
    zrep::PreparedReport last_;
    std::optional<zrep::PageCode> code_;
};

using TSheetKey = std::tuple<qint64, qint64, qint64, qint64, QDate>;

TSheetKey keyOf(const zrep::PageCode& c) { return {c.Company, c.Parameter, c.Sequence, c.Session, c.Date}; }

struct TSheetMade {
    bool made = false;
    QString why;  // when not made
    zrep::PreparedReport report;
};

TSheetMade makeSheet(TFormWalk& w, const zrep::PageCode& c, TKeptSheets& kept)
{
    TSheetMade sheet;
    try {
        w.TypeDate(c.Date.toString(QStringLiteral("dd/MM/yyyy")));
        const TCourseRow wanted{
            QString::number(c.Parameter), QString::number(c.Sequence), QString::number(c.Session), {}, {}};
        bool listed = true;
        const bool accepted = w.LookUp([&](const QList<TCourseRow>& rows) {
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].SameSession(wanted)) return i;
            listed = false;
            return -1;
        });
        if (!listed) w.Stop(kMsgSessionNotListed.arg(wanted.Parametro, wanted.Secuencial, wanted.Sesion));
        if (!accepted) w.Stop(kMsgLookupNotAccepted);
        w.TypeObservations(QString());
        kept.code_.reset();
        w.Accept();
        // The form named the sheet it printed: it must be the one asked for.
        if (!kept.code_ || keyOf(*kept.code_) != keyOf(c)) w.Stop(kMsgOtherSheetMade);
        sheet.made = true;
        sheet.report = std::move(kept.last_);
    } catch (const TFormWalk::Stopped&) {
        w.Resume();
        sheet.why = kMsgSheetNotMade.arg(w.LastMessage());
    }
    return sheet;
}

QString csvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r')) return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

void printCsvLine(const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields) out << csvField(f);
    // Names from the database reach a terminal too.
    std::fputs(TerminalText(out.join(u',') + u'\n').constData(), stdout);
}

QString sheetName(const zrep::PageCode& c)
{
    return kMsgScanSheet.arg(c.Session)
        .arg(c.Parameter)
        .arg(c.Sequence)
        .arg(c.Date.toString(QStringLiteral("dd/MM/yyyy")))
        .arg(c.Page);
}

}  // namespace

int RunSignedSheets(const THostOptions& options, const TConnectionArgs& connection)
{
    const zscan::TScanReader* scans = nullptr;
    try {
        scans = &ScanReader();
    } catch (const Exception& e) {
        PrintError(e.Message());
        return 1;
    }
    TKeptSheets kept;
    TFormWalk w(connection, kept);
    try {
        w.Load();
        w.ChooseCompany(options.empresa);
    } catch (const TFormWalk::Stopped&) {
        return 1;
    }
    const qint64 company = qint64(Application.Tag);
    std::map<TSheetKey, TSheetMade> sheets;
    printCsvLine(kCsvHeader);
    int ordinal = 0, read = 0;
    for (const QString& file : options.scans) {
        std::vector<zscan::TScanPage> pages;
        try {
            pages = scans->LoadScans(file);
        } catch (const Exception& e) {
            ++ordinal;
            PrintError(kMsgScanFileUnread.arg(ordinal).arg(e.Message()));
            continue;
        }
        for (const zscan::TScanPage& page : pages) {
            ++ordinal;
            const QString where = kMsgScanWhere.arg(ordinal).arg(FileNameAsText(page.File)).arg(page.Index);
            const std::optional<zscan::TCodeOnPage> code = scans->FindPageCode(page.Gray);
            if (!code) {
                PrintError(kMsgScanUnread.arg(where, kMsgNoCode));
                continue;
            }
            const zrep::PageCode& c = code->Code;
            if (c.Company != company) {
                PrintError(kMsgScanUnread.arg(where, kMsgOtherCompany.arg(c.Company)));
                continue;
            }
            auto it = sheets.find(keyOf(c));
            if (it == sheets.end()) it = sheets.emplace(keyOf(c), makeSheet(w, c, kept)).first;
            const TSheetMade& sheet = it->second;
            const QString name = sheetName(c);
            if (!sheet.made) {
                PrintError(kMsgScanUnread.arg(where + u' ' + name, sheet.why));
                continue;
            }
            const int pageCount = sheet.report.PageCount();
            const zrep::PreparedPage empty;
            const zrep::PreparedPage& again =
                c.Page >= 1 && c.Page <= pageCount ? sheet.report.Pages[size_t(c.Page - 1)] : empty;
            if (zrep::PageCode::ChecksumOf(zrep::PageCode::NumbersOn(again, zscan::kIdView)) != c.Checksum) {
                PrintError(kMsgScanUnread.arg(where + u' ' + name, kMsgListChanged));
                continue;
            }
            zscan::TPageReading reading;
            try {
                reading = scans->ReadPage(page.Gray, *code, again);
            } catch (const Exception& e) {
                PrintError(kMsgScanUnread.arg(where + u' ' + name, e.Message()));
                continue;
            }
            int counts[3] = {0, 0, 0};
            for (const zscan::TRowReading& r : reading.Rows) {
                ++counts[int(r.Verdict)];
                printCsvLine({QString::number(ordinal), r.Row, r.Number, r.Name, scans->VerdictWord(r.Verdict),
                              QString::number(r.Ink, 'f', 4)});
            }
            std::fflush(stdout);
            ++read;
            PrintError(kMsgScanRead.arg(where + u' ' + name)
                           .arg(reading.Rows.size())
                           .arg(counts[int(zscan::TVerdict::Signed)])
                           .arg(counts[int(zscan::TVerdict::Blank)])
                           .arg(counts[int(zscan::TVerdict::Doubtful)]));
        }
    }
    PrintError(kMsgScanTotal.arg(read).arg(ordinal));
    return read == ordinal ? 0 : 1;
}
