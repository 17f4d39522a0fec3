#include "clib/StandardError.h"

#include <cstdio>

QByteArray TerminalText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\n' || (c >= 0x20 && c < 0x7F) || (c > 0x9F)) {
            out += ch;
            continue;
        }
        switch (c) {
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case 0x1B: out += QLatin1String("\\e"); break;
        default: {
            const QString hex = QString::number(int(c), 16).toUpper();
            out += c < 0x80 ? QLatin1String("\\x") + hex.rightJustified(2, u'0')
                            : QLatin1String("\\u") + hex.rightJustified(4, u'0');
        }
        }
    }
    return out.toUtf8();
}

void PrintError(const QString& line)
{
    const QByteArray bytes = TerminalText(line) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
