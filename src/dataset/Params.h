#pragma once
// The parameters of a statement in order of appearance; a name that occurs
// twice in a statement is listed twice, and the value set through ParamByName
// (the first of that name) is bound to every occurrence.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "clib/Export.h"
#include "dataset/Param.h"
#include "datatypes/RecentTexts.h"

class ZAFREL_OPR_EXPORT TParams {
public:
    int Count() const { return int(items_.size()); }
    TParam& operator[](int i)
    {
        distinct_ = Unknown;  // a parameter may be given another's name
        return *items_[i];
    }
    const TParam& operator[](int i) const { return *items_[i]; }
    TParam* FindParam(const QString& name) const;
    // Raises EDatabaseError "Parámetro '<name>' no encontrado".
    TParam& ParamByName(const QString& name) const;
    TParam& Add(const QString& name);
    void Clear()
    {
        items_.clear();
        distinct_ = Unknown;
    }
    // Rebuilds the list from the colon-prefixed names of `text` (not inside
    // quoted literals, not "::"), keeping values of names that stay.
    void ParseSQL(const QString& text);

private:
    // The names of a text, and whether no two of them are the same name.
    struct Parsed {
        QStringList Names;
        bool Distinct = true;
    };
    enum Distinctness { Unknown, Distinct, Repeated };
    bool distinct() const;

    std::vector<std::unique_ptr<TParam>> items_;
    // Whether no two parameters have the same name: then the one spelt as
    // asked is the only one of that name.
    mutable Distinctness distinct_ = Unknown;
    // A dataset whose text alternates between a few statements (a climb's
    // lookups) parses each of them once.
    TRecentTexts<Parsed, 4> parsed_;
};
