#include "server/Providers.h"

#include <QHash>
#include <iterator>
#include <vector>

namespace {

const TProvider kProviders[] = {
    {"DtsPQbe", nullptr},
    {"DtsPFdDplse", nullptr},
    {"DstPBiEmple", nullptr},
    {"DtsPTemporal", nullptr},
    {"DtsPAuxiliar", nullptr},
    // Attendees in a fixed order (kind, then number; missing values first on
    // every driver), so that attendees with equal surnames come out the same
    // way on SQLite and PostgreSQL. The kind is ordered by its bytes: SQLite
    // compares text so, PostgreSQL by the database's collation unless told
    // "C" (an ICU Spanish one puts "e" before "E").
    {"DtsPFdDplin",
     " SELECT RMT_PARA, RMT_PLCU, COD_SESI, TIP_ASIS, IDE_NTIF, COD_ARBO, IDE_ARBO, RMT_NIVE, COD_EMIN,"
     " COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4  FROM FD_DPLIN  WHERE (COD_EMPR = :P_COD_EMPR) AND"
     "  (RMT_PARA = :P_RMT_PARA) AND  (RMT_PLCU = :P_RMT_PLCU) AND  (COD_SESI = :P_COD_SESI)"
     "  ORDER BY COALESCE(TIP_ASIS, ''), COALESCE(IDE_NTIF, -1) ",
     " SELECT RMT_PARA, RMT_PLCU, COD_SESI, TIP_ASIS, IDE_NTIF, COD_ARBO, IDE_ARBO, RMT_NIVE, COD_EMIN,"
     " COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4  FROM FD_DPLIN  WHERE (COD_EMPR = :P_COD_EMPR) AND"
     "  (RMT_PARA = :P_RMT_PARA) AND  (RMT_PLCU = :P_RMT_PLCU) AND  (COD_SESI = :P_COD_SESI)"
     "  ORDER BY COALESCE(TIP_ASIS, '') COLLATE \"C\", COALESCE(IDE_NTIF, -1) "},
    {"DtsPGnTerce",
     " SELECT COD_TERC, NOM_TERC, APE_TERC  FROM GN_TERCE  WHERE (COD_EMPR = :P_COD_EMPR) AND"
     "  (COD_TERC = :P_COD_TERC) "},
    {"DtsPGnNivel",
     " SELECT N.COD_NIVE COD_NIVE, N.NOM_NIVE NOM_NIVE  FROM GN_NIVEL N, GN_ANIVE A  WHERE"
     " (N.COD_EMPR = A.COD_EMPR) AND  (N.COD_ARBO = A.COD_ARBO) AND  (N.IDE_ARBO = A.IDE_ARBO) AND"
     "  (N.COD_NIVE = A.COD_NIVE) AND  (N.NUM_NIVE = A.NUM_NIVE) AND  (N.IDE_NIVE = A.IDE_NIVE) AND"
     "  (A.COD_EMPR = :P_COD_EMPR) AND  (A.COD_ARBO = :P_COD_ARBO) AND  (A.IDE_ARBO = :P_IDE_ARBO) AND"
     "  (A.RMT_ANIV = :P_RMT_ANIV) "},
    {"DtsPGnEmpre", " SELECT COD_EMPR, NOM_EMPR, INI_EMPR, NIT_EMPR, BMP_REPO  FROM GN_EMPRE  ORDER BY COD_EMPR "},
    {"DtsPFdParam",
     " SELECT COD_EMPR, RMT_PARA, CUR_MUEM  FROM FD_PARAM  WHERE (COD_EMPR = :P_COD_EMPR) AND"
     "  (RMT_PARA = :P_RMT_PARA) "},
    {"DtsPFdEntid", " SELECT COD_ENTI, NOM_ENTI  FROM FD_ENTID  WHERE (COD_EMPR = :P_COD_EMPR)  ORDER BY COD_ENTI "},
};

}  // namespace

const TProvider* FindProvider(const QString& name)
{
    // Clients name their providers as the catalogue spells them nearly
    // always: that spelling is found without comparing case by case.
    static const QHash<QString, const TProvider*> kExact = [] {
        QHash<QString, const TProvider*> h;
        for (const TProvider& p : kProviders) h.insert(QLatin1String(p.Name), &p);
        return h;
    }();
    if (const TProvider* p = kExact.value(name)) return p;
    for (const TProvider& p : kProviders)
        if (name.compare(QLatin1String(p.Name), Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const QString* OwnStatement(const TProvider& provider, bool postgres)
{
    struct Texts {
        QString Sqlite, Pg;
    };
    static const std::vector<Texts> kTexts = [] {
        std::vector<Texts> t;
        for (const TProvider& p : kProviders) {
            const QString own = p.Statement ? QString::fromLatin1(p.Statement) : QString();
            t.push_back({own, p.PgStatement ? QString::fromLatin1(p.PgStatement) : own});
        }
        return t;
    }();
    if (!provider.Statement) return nullptr;
    const Texts& t = kTexts[size_t(&provider - kProviders)];
    return postgres ? &t.Pg : &t.Sqlite;
}
