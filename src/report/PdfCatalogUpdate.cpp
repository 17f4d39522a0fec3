#include "report/PdfCatalogUpdate.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <QString>

#include <array>
#include <cstring>

namespace zrep {
namespace {

// Cairo writes the catalog as "N 0 obj\n<< /Type /Catalog ...>>\nendobj"
// right before the cross-reference table, and the file ends with
// "trailer << /Size S /Root N 0 R /Info I 0 R >> startxref X %%EOF".
constexpr QByteArrayView kMarker("/Type /Catalog");
constexpr QByteArrayView kEndObj("endobj");
// A catalog is a few lines; anything longer was no catalog.
constexpr qsizetype kMaxCatalog = 64 * 1024;

}  // namespace

void PdfCatalogUpdate::Written(const char* data, qsizetype size)
{
    written_ += size;
    if (!looking_ || size <= 0) return;
    // The marker is matched byte by byte from each slash on, so a marker
    // split between two writes is found too and a write costs little more
    // than a search for its slashes.
    static const std::array<int, kMarker.size()> kFallback = [] {
        std::array<int, kMarker.size()> f{};
        for (qsizetype i = 1, k = 0; i < kMarker.size(); ++i) {
            while (k > 0 && kMarker[i] != kMarker[k]) k = f[k - 1];
            if (kMarker[i] == kMarker[k]) ++k;
            f[i] = int(k);
        }
        return f;
    }();
    qsizetype i = 0;
    while (i < size) {
        if (inCatalog_) {
            const qsizetype from = std::max<qsizetype>(0, catalog_.size() - kEndObj.size());
            catalog_.append(data + i, size - i);
            if (const qsizetype end = catalog_.indexOf(kEndObj, from); end >= 0) {
                // What follows "endobj" is looked at again for a later catalog.
                i = size - (catalog_.size() - end - kEndObj.size());
                catalog_.truncate(end);
                inCatalog_ = false;
                continue;
            }
            if (catalog_.size() > kMaxCatalog) {
                catalog_.clear();
                inCatalog_ = false;
            }
            break;
        }
        if (matched_ == 0) {
            const void* slash = std::memchr(data + i, '/', std::size_t(size - i));
            if (!slash) break;
            i = static_cast<const char*>(slash) - data;
        }
        const char c = data[i++];
        while (matched_ > 0 && c != kMarker[matched_]) matched_ = kFallback[matched_ - 1];
        if (c == kMarker[matched_] && ++matched_ == kMarker.size()) {
            catalog_ = kMarker.toByteArray();
            inCatalog_ = true;
            matched_ = 0;
        }
    }
    // The ring keeps the last bytes of the file.
    const qsizetype n = std::min(size, kTail);
    const char* from = data + size - n;
    for (qsizetype left = n; left > 0;) {
        const qsizetype k = std::min(left, kTail - tailPos_);
        std::memcpy(tail_ + tailPos_, from, std::size_t(k));
        from += k;
        left -= k;
        tailPos_ = (tailPos_ + k) % kTail;
    }
    tailSize_ = std::min(kTail, tailSize_ + n);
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

    const QByteArray last = tailSize_ < kTail
        ? QByteArray(tail_, tailSize_)
        : QByteArray(tail_ + tailPos_, kTail - tailPos_) + QByteArray(tail_, tailPos_);
    static const QRegularExpression kTrailer(QStringLiteral("trailer\\s*<<(.*)>>\\s*startxref\\s+(\\d+)\\s+%%EOF\\s*$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QString tail = QString::fromLatin1(last);
    const QRegularExpressionMatch t = kTrailer.match(tail, tail.lastIndexOf(u"trailer"));
    if (!t.hasMatch()) return {};
    const QString dict = t.captured(1);
    static const QRegularExpression kSize(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression kRoot(QStringLiteral("/Root\\s+(\\d+)\\s+(\\d+)\\s+R"));
    static const QRegularExpression kInfo(QStringLiteral("/Info\\s+\\d+\\s+\\d+\\s+R"));
    static const QRegularExpression kId(QStringLiteral("/ID\\s*\\[[^\\]]*\\]"));
    const QRegularExpressionMatch s = kSize.match(dict), r = kRoot.match(dict);
    if (!s.hasMatch() || !r.hasMatch()) return {};
    const qint64 object = r.captured(1).toLongLong();

    QByteArray out;
    if (!last.endsWith('\n')) out += '\n';
    const qint64 offset = written_ + out.size();
    out += QByteArray::number(object) + ' ' + r.captured(2).toLatin1() + " obj\n<< " + body + '\n' + added
        + ">>\nendobj\n";
    const qint64 xref = written_ + out.size();
    out += "xref\n" + QByteArray::number(object) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') + ' '
        + r.captured(2).toLatin1().rightJustified(5, '0') + " n \n";
    out += "trailer\n<< /Size " + QByteArray::number(std::max(s.captured(1).toLongLong(), object + 1)) + " /Root "
        + r.captured(1).toLatin1() + ' ' + r.captured(2).toLatin1() + " R";
    if (const QRegularExpressionMatch i = kInfo.match(dict); i.hasMatch()) out += ' ' + i.captured(0).toLatin1();
    if (const QRegularExpressionMatch m = kId.match(dict); m.hasMatch()) out += ' ' + m.captured(0).toLatin1();
    out += " /Prev " + t.captured(2).toLatin1() + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace zrep
