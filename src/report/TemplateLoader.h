#pragma once
// Reads a report template from its JSON file (a path or a Qt resource path).
//
// The file gives lengths in millimetres. A view's "font" object lists only what
// differs from the band's "font" (itself defaulting to Arial 10 pt, black). A
// picture's "image" names a PNG file relative to the template's folder, so the
// image travels with the template. Raises Exception with a Spanish message when
// the file is missing or malformed.
#include "report/ReportTemplate.h"

#include "clib/Export.h"
#include <QString>

namespace zrep {

class ZAFREL_GNPROCE_EXPORT TemplateLoader {
public:
    static ReportTemplate Load(const QString& path);
    static ReportTemplate Parse(const QByteArray& json, const QString& baseDir);
};

}  // namespace zrep
