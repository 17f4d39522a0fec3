#pragma once
// Entries added to the catalog of a PDF that Cairo writes, which has no way
// to set them (the document's language, its viewer preferences). They go
// into an incremental update appended to the file: a new version of the
// catalog object, its cross-reference section and a trailer pointing back
// at Cairo's, so every byte Cairo wrote stays where it is.
#include <QByteArray>
#include <QList>
#include <utility>

namespace zrep {

class PdfCatalogUpdate {
public:
    // Sees every byte of the file, in the order written: counts them, and
    // once Look() was called reads them.
    void Written(const char* data, qsizetype size);
    // Cairo writes the catalog and the trailer when the document ends: only
    // what comes after this call is read.
    void Look() { looking_ = true; }
    // A catalog entry: the key with its slash ("/Lang") and its value in
    // PDF syntax ("(es-ES)").
    using Entry = std::pair<QByteArray, QByteArray>;
    // Once the file is complete: the bytes to append. Entries the catalog
    // already holds are left out; empty when nothing is left to add or the
    // file's end is not the one Cairo writes, so the file stays as it is.
    QByteArray Update(const QList<Entry>& entries) const;

private:
    static constexpr qsizetype kTail = 1024;  // holds trailer and startxref

    qint64 written_ = 0;
    bool looking_ = false;
    int matched_ = 0;     // bytes of the catalog's marker matched so far
    QByteArray catalog_;  // the last catalog seen, from its type to "endobj"
    bool inCatalog_ = false;
    // The last bytes of the file: a ring written at tailPos_.
    char tail_[kTail] = {};
    qsizetype tailSize_ = 0, tailPos_ = 0;
};

}  // namespace zrep
