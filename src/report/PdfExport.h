#pragma once
// The PDF export: a prepared report written to a PDF file at once, or page by
// page as a report is prepared (TPdfStream, a page sink). Every file is
// tagged for readers (PdfStructure) and written through TReplacedFile.
#include "clib/Export.h"
#include "report/PageSink.h"
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace zrep {

struct PdfInfo;  // a PDF's document information (Painter.h)
struct PreparedReport;
class TfrxReport;

// The organisation named as author and creator of exported PDF files:
// the environment variable ZAFREL_PDF_AUTOR when set and not blank, else
// "Zafrel Formación y Desarrollo".
ZAFREL_GNPROCE_EXPORT QString DefaultPdfAuthor();

// A PDF file written page by page (TfrxPDFExport::Open). Nothing appears at
// the path until Commit; destroyed without it, an existing file stays whole
// and no temporary file is left.
class ZAFREL_GNPROCE_EXPORT TPdfStream : public TPageSink {
public:
    ~TPdfStream() override;
    void AddPage(const PreparedPage& page) override;
    // Ends the document and writes it out to the disk, keeping nothing of it
    // in memory and no file open; nothing at the path changes yet. Raises
    // Exception. A second call does nothing.
    void Finish();
    // Ends the document (unless finished) and puts it in place. Raises
    // Exception.
    void Commit();
    // Puts every stream's file in place, all or nothing (each finished and
    // its target checked before the first rename, the renames taken back
    // when one fails: TReplacedFile::CommitAll). Raises Exception naming the
    // file it concerns.
    static void CommitAll(const std::vector<TPdfStream*>& streams);
    // Raises Exception, in Commit's words, when what stands at the path now
    // may not be replaced (ReplacedFile.h).
    void CheckTarget() const;
    int PageCount() const;

private:
    friend class TfrxPDFExport;
    TPdfStream();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// PDF export settings of the preview's PDF choice and of the batch road.
class ZAFREL_GNPROCE_EXPORT TfrxPDFExport : public QObject {
    Q_OBJECT
public:
    explicit TfrxPDFExport(QObject* parent = nullptr);
    bool UseFileCache = true;
    bool ShowProgress = true;
    bool OverwritePrompt = false;
    bool DataOnly = false;
    bool PrintOptimized = false;
    bool Outline = false;
    bool Background = false;
    bool HTMLTags = true;
    int Quality = 95;
    bool Transparency = false;
    QString Subject;
    QString Author;   // DefaultPdfAuthor() unless set
    QString Creator;  // DefaultPdfAuthor() unless set
    bool PdfA = false;
    // Writes `report`'s prepared pages to `path`, replacing an existing file
    // atomically (a temporary file in the same folder, then a rename): on
    // failure the old file stays whole and no temporary file is left. Only
    // nothing or a regular file that is no open database is replaced; a
    // symbolic link, a folder, a FIFO or a device is refused
    // (ReplacedFile.h). Raises Exception with a Spanish message.
    void Export(const class TfrxReport& report, const QString& path) const;
    void Export(const PreparedReport& prepared, const QString& path) const;
    // The same file, written as pages are added; `title` is the document's.
    std::unique_ptr<TPdfStream> Open(const QString& path, const QString& title) const;
    // The document information these settings give a PDF titled `title`
    // (subject, author, creator, language), for a PDF written elsewhere: the
    // pages sent to a printer are the export's.
    PdfInfo DocumentInfo(const QString& title) const;
};

}  // namespace zrep
