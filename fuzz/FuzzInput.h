#pragma once
// Turning a fuzzer's bytes into the texts a user or a host could hand over.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

// The first byte chooses the reading: even, the rest as UTF-8 (invalid
// sequences become replacement characters, as a decoded text would carry
// them); odd, the rest as raw UTF-16 code units, lone surrogates included,
// as a host's wide string may hold them.
inline QString FuzzText(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return QString();
    const bool wide = data[0] & 1;
    ++data;
    --size;
    if (!wide) return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString s;
    s.reserve(qsizetype(size / 2));
    for (std::size_t i = 0; i + 1 < size; i += 2) s.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
    return s;
}

// Fields of one input, separated by the unit separator (U+001F).
inline QStringList FuzzFields(const std::uint8_t* data, std::size_t size)
{
    return FuzzText(data, size).split(QChar(0x1f));
}
