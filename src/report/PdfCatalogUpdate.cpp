#include "report/PdfCatalogUpdate.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <QString>

namespace zrep {
namespace {

// Cairo writes the catalog as "N 0 obj\n<< /Type /Catalog ...>>\nendobj"
// right before the cross-reference table, and the file ends with
// "trailer << /Size S /Root N 0 R /Info I 0 R >> startxref X %%EOF".
const QByteArrayView kMarker("/Type /Catalog");
const QByteArrayView kEndObj("endobj");
constexpr qsizetype kTail = 1024;
// A catalog is a few lines; anything longer was no catalog.
constexpr qsizetype kMaxCatalog = 64 * 1024;

} // namespace

void PdfCatalogUpdate::Watch(const char* data, qsizetype size)
{
    const QByteArrayView chunk(data, size);
    written_ += size;
    const qsizetype keep = kMarker.size() - 1;
    if (inCatalog_) {
        catalog_.append(chunk);
    } else {
        // The marker may begin in the last bytes of the write before.
        const QByteArray joined = edge_ + chunk.first(std::min(size, keep)).toByteArray();
        qsizetype at = joined.indexOf(kMarker);
        if (at >= 0) {
            catalog_ = joined.mid(at) + chunk.sliced(std::min(size, keep)).toByteArray();
            inCatalog_ = true;
        } else if ((at = chunk.indexOf(kMarker)) >= 0) {
            catalog_ = chunk.sliced(at).toByteArray();
            inCatalog_ = true;
        }
    }
    if (inCatalog_) {
        const qsizetype end = catalog_.indexOf(kEndObj);
        if (end >= 0) {
            catalog_.truncate(end);
            inCatalog_ = false;
        } else if (catalog_.size() > kMaxCatalog) {
            catalog_.clear();
            inCatalog_ = false;
        }
    }
    edge_ = (edge_ + chunk.last(std::min(size, keep)).toByteArray()).right(keep);
    tail_.append(chunk.last(std::min(size, kTail)));
    if (tail_.size() > kTail) tail_.remove(0, tail_.size() - kTail);
}

QByteArray PdfCatalogUpdate::Update(const QList<Entry>& entries) const
{
    const qsizetype close = catalog_.lastIndexOf(">>");
    if (inCatalog_ || close < 0) return {};
    const QByteArray body = catalog_.left(close).trimmed();
    QByteArray added;
    for (const auto& [key, value] : entries) {
        // The key itself, not the start of a longer name.
        auto ends = [&body](qsizetype i) {
            return i >= body.size() || QByteArrayView(" \t\r\n/<[(").contains(body[i]);
        };
        qsizetype at = body.indexOf(key);
        while (at >= 0 && !ends(at + key.size())) at = body.indexOf(key, at + 1);
        if (at < 0) added += "   " + key + ' ' + value + '\n';
    }
    if (added.isEmpty()) return {};

    static const QRegularExpression trailer(QStringLiteral(
        "trailer\\s*<<(.*)>>\\s*startxref\\s+(\\d+)\\s+%%EOF\\s*$"), QRegularExpression::DotMatchesEverythingOption);
    const QString tail = QString::fromLatin1(tail_);
    const QRegularExpressionMatch t = trailer.match(tail, tail.lastIndexOf(u"trailer"));
    if (!t.hasMatch()) return {};
    const QString dict = t.captured(1);
    static const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+)\\s+(\\d+)\\s+R"));
    static const QRegularExpression info(QStringLiteral("/Info\\s+\\d+\\s+\\d+\\s+R"));
    static const QRegularExpression id(QStringLiteral("/ID\\s*\\[[^\\]]*\\]"));
    const QRegularExpressionMatch s = size.match(dict), r = root.match(dict);
    if (!s.hasMatch() || !r.hasMatch()) return {};
    const qint64 object = r.captured(1).toLongLong();

    QByteArray out;
    if (!tail_.endsWith('\n')) out += '\n';
    const qint64 offset = written_ + out.size();
    out += QByteArray::number(object) + ' ' + r.captured(2).toLatin1() + " obj\n<< " + body + '\n' + added
           + ">>\nendobj\n";
    const qint64 xref = written_ + out.size();
    out += "xref\n" + QByteArray::number(object) + " 1\n"
           + QByteArray::number(offset).rightJustified(10, '0') + ' '
           + r.captured(2).toLatin1().rightJustified(5, '0') + " n \n";
    out += "trailer\n<< /Size " + QByteArray::number(std::max(s.captured(1).toLongLong(), object + 1)) + " /Root "
           + r.captured(1).toLatin1() + ' ' + r.captured(2).toLatin1() + " R";
    if (const QRegularExpressionMatch i = info.match(dict); i.hasMatch()) out += ' ' + i.captured(0).toLatin1();
    if (const QRegularExpressionMatch m = id.match(dict); m.hasMatch()) out += ' ' + m.captured(0).toLatin1();
    out += " /Prev " + t.captured(2).toLatin1() + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace zrep
