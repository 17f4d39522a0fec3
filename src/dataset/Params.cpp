#include "dataset/Params.h"

#include "clib/Exceptions.h"
#include "datatypes/NamedSql.h"
#include "datatypes/Names.h"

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
    const QStringList names = ParseNamedSql(text).Names;
    // The same names in the same order, none twice (the text set again, or
    // another of the same parameters): the list stays as it is, values
    // included, as the rebuild below would leave it.
    bool same = names.size() == qsizetype(items_.size());
    for (qsizetype i = 0; same && i < names.size(); ++i) {
        same = items_[size_t(i)]->Name() == names[i];
        for (qsizetype j = 0; same && j < i; ++j) same = !SameName(names[j], names[i]);
    }
    if (same) return;
    std::vector<std::unique_ptr<TParam>> old;
    old.swap(items_);
    for (const QString& name : names) {
        TParam& p = Add(name);
        for (const auto& o : old)
            if (SameName(o->Name(), name)) {
                p = *o;
                break;
            }
    }
}
