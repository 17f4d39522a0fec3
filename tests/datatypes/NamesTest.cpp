#include "datatypes/Names.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* why;
    QString a, b;
    bool same;
};

// Parameter, field and binding names match as Qt's case-insensitive
// comparison says, whether the fast ASCII path or Unicode folding decides.
TEST(SameName, MatchesAsQtCaseInsensitiveComparison)
{
    const NameCase cases[] = {
        {"equal", u"P_COD_SESI"_qs, u"P_COD_SESI"_qs, true},
        {"upper against lower", u"COD_EMPR"_qs, u"cod_empr"_qs, true},
        {"mixed case", u"Cod_Empr"_qs, u"cOD_eMPR"_qs, true},
        {"digits and underscore stay as they are", u"NIV_4"_qs, u"niv_4"_qs, true},
        {"one letter differs", u"COD_EMPR"_qs, u"COD_EMPX"_qs, false},
        {"different lengths", u"COD"_qs, u"CODE"_qs, false},
        {"a prefix is not the name", u"P_A"_qs, u"P_AB"_qs, false},
        {"empty names", QString(), u""_qs, true},
        {"'@' is no capital of '`'", u"A@B"_qs, u"A`B"_qs, false},
        {"'[' is no capital of '{'", u"A[B"_qs, u"a{b"_qs, false},
        {"'^' is no capital of '~'", u"^"_qs, u"~"_qs, false},
        {"'_' is no capital of DEL", u"_"_qs, u"\x7f"_qs, false},
        {"accented letters in either case", u"AÑO_Ú"_qs, u"año_ú"_qs, true},
        {"accented against plain", u"ANO"_qs, u"AÑO"_qs, false},
        {"an ASCII difference before the first accent", u"XÑ"_qs, u"YÑ"_qs, false},
        {"the Kelvin sign folds to k", u"\u212AELVIN"_qs, u"kelvin"_qs, true},
        {"the Kelvin sign against capital K", u"\u212A"_qs, u"K"_qs, true},
        {"titlecase dz against lowercase", u"\u01C5"_qs, u"\u01C6"_qs, true},
        {"titlecase dz against uppercase", u"\u01C5"_qs, u"\u01C4"_qs, true},
        {"dotless i is not I", u"\u0131"_qs, u"I"_qs, false},
        {"dotless i is not i", u"\u0131"_qs, u"i"_qs, false},
        {"dotted capital I is not i", u"\u0130"_qs, u"i"_qs, false},
        {"Deseret capital against small (surrogate pairs)", u"A\U00010400"_qs, u"a\U00010428"_qs, true},
        {"different surrogate pairs", u"\U00010400"_qs, u"\U00010401"_qs, false},
        {"a surrogate pair against two BMP letters", u"\U00010400"_qs, u"AB"_qs, false},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(SameName(c.a, c.b), c.same) << c.why;
        EXPECT_EQ(SameName(c.b, c.a), c.same) << c.why << " (swapped)";
        EXPECT_EQ(c.a.compare(c.b, Qt::CaseInsensitive) == 0, c.same) << c.why << " (Qt)";
    }
}

}  // namespace
