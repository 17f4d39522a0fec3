#include "data/Params.h"

#include "clib/Exceptions.h"
#include "data/NamedSql.h"
#include "data/Names.h"

TParam* TParams::FindParam(const QString& name) const
{
    for (const auto& p : items_)
        if (SameName(p->Name(), name)) return p.get();
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name) const
{
    TParam* p = FindParam(name);
    if (!p) throw EDatabaseError(QStringLiteral("Parámetro '%1' no encontrado").arg(name));
    return *p;
}

TParam& TParams::Add(const QString& name)
{
    items_.push_back(std::make_unique<TParam>(name));
    return *items_.back();
}

void TParams::ParseSQL(const QString& text)
{
    std::vector<std::unique_ptr<TParam>> old;
    old.swap(items_);
    for (const QString& name : ParseNamedSql(text).Names) {
        TParam& p = Add(name);
        for (const auto& o : old)
            if (SameName(o->Name(), name)) {
                p = *o;
                break;
            }
    }
}
