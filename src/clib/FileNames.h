#pragma once
// File names as the system stores them: bytes, usually but not always UTF-8.
//
// A name read from the command line or the file system becomes a QString
// without losing a byte: valid UTF-8 is decoded as usual, and every byte that
// is not part of a valid sequence becomes the lone surrogate U+DC80..U+DCFF
// (the byte plus U+DC00). FileNameBytes turns such a text back into exactly
// the bytes it came from. Qt's own file classes encode a name as UTF-8 and
// turn those surrogates into U+FFFD, so a name that may hold them reaches the
// system through these bytes, never through QFile or QFileInfo.
#include "clib/Export.h"
#include <QByteArray>
#include <QString>

ZAFREL_OPR_EXPORT QString FileNameFromBytes(const QByteArray& bytes);
ZAFREL_OPR_EXPORT QByteArray FileNameBytes(const QString& name);

// The same text for other uses than naming a file (a message, a typed
// value): each byte kept apart becomes U+FFFD, as a plain decoding gives.
ZAFREL_OPR_EXPORT QString FileNameAsText(const QString& name);

// `name` made absolute against the current folder, by text alone (no
// resolving of links, no bytes lost).
ZAFREL_OPR_EXPORT QString AbsoluteFileName(const QString& name);
