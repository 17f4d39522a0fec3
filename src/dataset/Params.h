#pragma once
// The parameters of a statement in order of appearance; a name that occurs
// twice in a statement is listed twice, and the value set through ParamByName
// (the first of that name) is bound to every occurrence.
#include <QString>
#include <memory>
#include <vector>

#include "clib/Export.h"
#include "dataset/Param.h"

class ZAFREL_OPR_EXPORT TParams {
public:
    int Count() const { return int(items_.size()); }
    TParam& operator[](int i) { return *items_[i]; }
    const TParam& operator[](int i) const { return *items_[i]; }
    TParam* FindParam(const QString& name) const;
    // Raises EDatabaseError "Parámetro '<name>' no encontrado".
    TParam& ParamByName(const QString& name) const;
    TParam& Add(const QString& name);
    void Clear() { items_.clear(); }
    // Rebuilds the list from the colon-prefixed names of `text` (not inside
    // quoted literals, not "::"), keeping values of names that stay.
    void ParseSQL(const QString& text);

private:
    std::vector<std::unique_ptr<TParam>> items_;
};
