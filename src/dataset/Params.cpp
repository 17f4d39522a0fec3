#include "dataset/Params.h"

#include "clib/Exceptions.h"
#include "datatypes/NamedSql.h"
#include "datatypes/Names.h"

#include <array>

bool TParams::distinct() const
{
    if (distinct_ == Unknown) {
        distinct_ = Distinct;
        for (size_t i = 0; i < items_.size() && distinct_ == Distinct; ++i)
            for (size_t j = 0; j < i; ++j)
                if (SameName(items_[j]->Name(), items_[i]->Name())) {
                    distinct_ = Repeated;
                    break;
                }
    }
    return distinct_ == Distinct;
}

TParam* TParams::FindParam(const QString& name) const
{
    // Programs ask for a parameter as the statement spells it: among names
    // that are all different, that spelling is the one found.
    if (distinct())
        for (const auto& p : items_)
            if (SameSpelling(p->Name(), name)) return p.get();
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
    distinct_ = Unknown;
    return *items_.back();
}

void TParams::ParseSQL(const QString& text)
{
    const Parsed* parsed = parsed_.Find(text);
    if (!parsed) {
        Parsed p;
        p.Names = ParseNamedSql(text).Names;
        for (qsizetype i = 0; p.Distinct && i < p.Names.size(); ++i)
            for (qsizetype j = 0; p.Distinct && j < i; ++j) p.Distinct = !SameName(p.Names[j], p.Names[i]);
        parsed_.Keep(text, std::move(p));
        parsed = parsed_.Find(text);
    }
    const QStringList& names = parsed->Names;
    // The same names in the same order, none twice (the text set again, or
    // another of the same parameters): the list stays as it is, values
    // included, as the rebuild below would leave it.
    bool same = parsed->Distinct && names.size() == qsizetype(items_.size());
    for (qsizetype i = 0; same && i < names.size(); ++i) same = SameSpelling(items_[size_t(i)]->Name(), names[i]);
    if (same) return;
    // Each name takes a copy of the first old parameter of its name, or a
    // new one: the first to take an old parameter takes the parameter itself.
    // Among old names that are all different, one spelt as the new is the
    // only one of its name.
    const bool wasDistinct = distinct();
    std::vector<std::unique_ptr<TParam>> old;
    old.swap(items_);
    std::array<TParam*, 16> few{};
    std::vector<TParam*> many;
    TParam** was = few.data();
    if (old.size() > few.size()) {
        many.resize(old.size());
        was = many.data();
    }
    for (size_t k = 0; k < old.size(); ++k) was[k] = old[k].get();
    items_.reserve(size_t(names.size()));
    for (const QString& name : names) {
        size_t k = old.size();
        if (wasDistinct) {
            k = 0;
            while (k < old.size() && !SameSpelling(was[k]->Name(), name)) ++k;
        }
        if (k == old.size()) {
            k = 0;
            while (k < old.size() && !SameName(was[k]->Name(), name)) ++k;
        }
        if (k < old.size() && old[k]) {
            items_.push_back(std::move(old[k]));
        } else {
            items_.push_back(std::make_unique<TParam>(name));
            if (k < old.size()) *items_.back() = *was[k];
        }
    }
    distinct_ = parsed->Distinct ? Distinct : Repeated;
}
