#include "datatypes/Names.h"

bool SameName(const QString& a, const QString& b)
{
    if (a.size() != b.size()) return false;
    // Names are ASCII nearly always: letters compare without their case and
    // anything else as is. The first character outside ASCII leaves the
    // rest to Unicode's case folding.
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
        if (x >= u'A' && x <= u'Z') x += 0x20;
        if (y >= u'A' && y <= u'Z') y += 0x20;
        if (x != y) return false;
    }
    return true;
}
