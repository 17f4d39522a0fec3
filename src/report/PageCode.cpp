#include "report/PageCode.h"

#include "report/PreparedReport.h"

#include <limits>

namespace zrep {
namespace {

constexpr char kVersion = '1';
constexpr int kMaxDigits = 10;
constexpr int kChecksumModulus = 10000;

bool appendCounted(QByteArray& out, qint64 value)
{
    if (value < 0) return false;
    const QByteArray digits = QByteArray::number(value);
    if (digits.size() > kMaxDigits) return false;
    out += char('0' + digits.size() % kMaxDigits);
    out += digits;
    return true;
}

// Luhn's digit: a single wrong digit or two neighbours swapped change it.
char checkDigit(const QByteArray& digits)
{
    int sum = 0;
    bool twice = true;
    for (qsizetype i = digits.size() - 1; i >= 0; --i, twice = !twice) {
        int d = digits[i] - '0';
        if (twice && (d *= 2) > 9) d -= 9;
        sum += d;
    }
    return char('0' + (10 - sum % 10) % 10);
}

struct Reader {
    const QByteArray& in;
    qsizetype at = 0;

    std::optional<qint64> fixed(int count)
    {
        if (at + count > in.size()) return std::nullopt;
        qint64 value = 0;
        for (int i = 0; i < count; ++i) value = value * 10 + (in[at + i] - '0');
        at += count;
        return value;
    }
    std::optional<qint64> counted()
    {
        const std::optional<qint64> count = fixed(1);
        if (!count) return std::nullopt;
        return fixed(*count == 0 ? kMaxDigits : int(*count));
    }
};

}  // namespace

QByteArray PageCode::Payload() const
{
    if (!Date.isValid() || Date.year() < 1 || Page < 0 || Checksum < 0 || Checksum >= kChecksumModulus) return {};
    QByteArray out(1, kVersion);
    for (qint64 v : {Company, Parameter, Sequence, Session, qint64(Page)})
        if (!appendCounted(out, v)) return {};
    out += Date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    out += QByteArray::number(Checksum).rightJustified(4, '0');
    out += checkDigit(out);
    return out;
}

std::optional<PageCode> PageCode::FromPayload(const QByteArray& payload)
{
    if (payload.size() < 2 || payload[0] != kVersion) return std::nullopt;
    for (char c : payload)
        if (c < '0' || c > '9') return std::nullopt;
    if (checkDigit(payload.left(payload.size() - 1)) != payload.back()) return std::nullopt;
    const QByteArray body = payload.left(payload.size() - 1);
    Reader r{body, 1};
    PageCode code;
    std::optional<qint64> values[5];
    for (auto& v : values)
        if (!(v = r.counted())) return std::nullopt;
    const std::optional<qint64> y = r.fixed(4), m = r.fixed(2), d = r.fixed(2), sum = r.fixed(4);
    if (!y || !m || !d || !sum || r.at != body.size() || *values[4] > std::numeric_limits<int>::max())
        return std::nullopt;
    code.Company = *values[0];
    code.Parameter = *values[1];
    code.Sequence = *values[2];
    code.Session = *values[3];
    code.Page = int(*values[4]);
    code.Date = QDate(int(*y), int(*m), int(*d));
    code.Checksum = int(*sum);
    if (!code.Date.isValid()) return std::nullopt;
    return code;
}

int PageCode::ChecksumOf(const QStringList& numbers)
{
    // FNV-1a over the numbers, each ended by a separator, so that "1","23"
    // and "12","3" differ.
    quint32 hash = 2166136261u;
    auto mix = [&hash](char c) { hash = (hash ^ quint8(c)) * 16777619u; };
    for (const QString& n : numbers) {
        for (char c : n.trimmed().toUtf8()) mix(c);
        mix('\n');
    }
    return int(hash % kChecksumModulus);
}

QStringList PageCode::NumbersOn(const PreparedPage& page, const QString& view)
{
    QStringList numbers;
    for (const PreparedView& v : page.Views)
        if (v.Name == view) numbers << v.PlainText();
    return numbers;
}

}  // namespace zrep
