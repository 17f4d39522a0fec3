#include "clib/FileNames.h"

#include <cerrno>
#include <unistd.h>

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at `p` (of `left` bytes), 0 when the
// byte there does not start one. Overlong forms, surrogates and values past
// U+10FFFF are not valid.
int sequenceLength(const unsigned char* p, qsizetype left)
{
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    int n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0)
        n = 3, lo = 0xA0;
    else if (c == 0xED)
        n = 3, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF)
        n = 3;
    else if (c == 0xF0)
        n = 4, lo = 0x90;
    else if (c == 0xF4)
        n = 4, hi = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3)
        n = 4;
    else
        return 0;
    if (left < n || p[1] < lo || p[1] > hi) return 0;
    for (int i = 2; i < n; ++i)
        if (!isContinuation(p[i])) return 0;
    return n;
}

// Whether the unit at `i` stands for a byte kept apart: a lone surrogate of
// the escape range (a high surrogate right before makes it half of a pair).
bool isKeptByte(const QString& s, qsizetype i)
{
    const char16_t u = s.at(i).unicode();
    return u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF
        && !(i > 0 && QChar::isHighSurrogate(s.at(i - 1).unicode()));
}

}  // namespace

QString FileNameFromBytes(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype runStart = 0;  // start of the valid UTF-8 not yet decoded
    for (qsizetype i = 0; i < size;) {
        const int n = sequenceLength(p + i, size - i);
        if (n > 0) {
            i += n;
            continue;
        }
        out += QString::fromUtf8(bytes.constData() + runStart, i - runStart);
        out += QChar(char16_t(kEscapeBase + p[i]));
        runStart = ++i;
    }
    out += QString::fromUtf8(bytes.constData() + runStart, size - runStart);
    return out;
}

QByteArray FileNameBytes(const QString& name)
{
    QByteArray out;
    out.reserve(name.size());
    qsizetype runStart = 0;
    auto flush = [&](qsizetype end) {
        if (end > runStart) out += QStringView(name).sliced(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isKeptByte(name, i)) continue;
        flush(i);
        out += char(name.at(i).unicode() - kEscapeBase);
        runStart = i + 1;
    }
    flush(name.size());
    return out;
}

QString FileNameAsText(const QString& name)
{
    QString out = name;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (isKeptByte(name, i)) out[i] = QChar::ReplacementCharacter;
    return out;
}

QString AbsoluteFileName(const QString& name)
{
    if (name.startsWith(u'/')) return name;
    QByteArray cwd(4096, '\0');
    while (!getcwd(cwd.data(), size_t(cwd.size()))) {
        if (errno != ERANGE) return name;
        cwd.resize(cwd.size() * 2);
    }
    cwd.truncate(qsizetype(qstrlen(cwd.constData())));
    QString dir = FileNameFromBytes(cwd);
    if (!dir.endsWith(u'/')) dir += u'/';
    return dir + name;
}
