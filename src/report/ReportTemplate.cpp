#include "report/ReportTemplate.h"

namespace zrep {
namespace {

struct RoleName {
    StructureRole Role;
    const char* Name;
};

constexpr RoleName kRoleNames[] = {
    {StructureRole::Heading1, "H1"},   {StructureRole::Heading2, "H2"},   {StructureRole::Paragraph, "P"},
    {StructureRole::Figure, "Figure"}, {StructureRole::HeaderCell, "TH"}, {StructureRole::DataCell, "TD"},
};

}  // namespace

const char* StructureTagName(StructureRole role)
{
    for (const RoleName& r : kRoleNames)
        if (r.Role == role) return r.Name;
    return nullptr;
}

bool StructureRoleFromName(const QString& name, StructureRole* role)
{
    if (name == u"none") {
        *role = StructureRole::None;
        return true;
    }
    for (const RoleName& r : kRoleNames) {
        if (name == QLatin1String(r.Name)) {
            *role = r.Role;
            return true;
        }
    }
    return false;
}

FrameSides FrameSides::Parse(const QString& letters)
{
    FrameSides f;
    for (QChar c : letters.toUpper()) {
        if (c == u'L') f.Left = true;
        else if (c == u'R')
            f.Right = true;
        else if (c == u'T')
            f.Top = true;
        else if (c == u'B')
            f.Bottom = true;
    }
    return f;
}

QString FrameSides::ToString() const
{
    QString s;
    if (Left) s += u'L';
    if (Right) s += u'R';
    if (Top) s += u'T';
    if (Bottom) s += u'B';
    return s;
}

const TemplateBand* ReportTemplate::FindBand(BandType type) const
{
    for (const TemplateBand& b : Bands)
        if (b.Type == type) return &b;
    return nullptr;
}

const TemplateBand* ReportTemplate::FindBand(const QString& name) const
{
    for (const TemplateBand& b : Bands)
        if (b.Name == name) return &b;
    return nullptr;
}

const ReportVariable* ReportTemplate::FindVariable(const QString& name) const
{
    for (const ReportVariable& v : Variables)
        if (v.Name == name) return &v;
    return nullptr;
}

}  // namespace zrep
