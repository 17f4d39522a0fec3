#include "support/DmData.h"

#include <tuple>

QString TreeId(int empr) { return empr == 2 ? QStringLiteral("B") : QStringLiteral("OR"); }

QStringList TreeRows()
{
    QStringList rows;
    for (const auto& [empr, top, area, section] : {std::tuple{1, "GERENCIA", "AREA FINANCIERA", "SECCION NOMINA"},
                                                   std::tuple{2, "DIRECCION", "PLANTA", "TALLER NORTE"}}) {
        const QString id = TreeId(empr);
        rows
            << QStringLiteral("INSERT INTO GN_NIVEL VALUES (%1, 1, '%3', 2, 1, 'GE', '%2')").arg(empr).arg(top).arg(id)
            << QStringLiteral("INSERT INTO GN_NIVEL VALUES (%1, 1, '%3', 3, 1, 'AF', '%2')").arg(empr).arg(area).arg(id)
            << QStringLiteral("INSERT INTO GN_NIVEL VALUES (%1, 1, '%3', 4, 1, 'SN', '%2')")
                   .arg(empr)
                   .arg(section)
                   .arg(id)
            << QStringLiteral("INSERT INTO GN_ANIVE VALUES (%1, 1, '%2', 1, 0, 2, 1, 'GE')").arg(empr).arg(id)
            << QStringLiteral("INSERT INTO GN_ANIVE VALUES (%1, 1, '%2', 5, 1, 3, 1, 'AF')").arg(empr).arg(id)
            << QStringLiteral("INSERT INTO GN_ANIVE VALUES (%1, 1, '%2', 10, 5, 4, 1, 'SN')").arg(empr).arg(id);
    }
    return rows;
}

QStringList PeopleRows()
{
    return {
        QStringLiteral("INSERT INTO BI_EMPLE VALUES (1, 101, 'ANA', 'PEREZ GOMEZ')"),
        QStringLiteral("INSERT INTO GN_TERCE VALUES (1, 102, 'LUIS', 'ROJAS')"),
        QStringLiteral("INSERT INTO BI_FAMIL VALUES (1, 103, 'MARTA', 'DIAZ')"),
        QStringLiteral("INSERT INTO RL_EMPLE VALUES (1, 104, 'JOSE', 'LARA')"),
        // Same code in the other tables: kind "X" must read RL_EMPLE only.
        QStringLiteral("INSERT INTO BI_EMPLE VALUES (1, 104, 'NO', 'BI_EMPLE')"),
        QStringLiteral("INSERT INTO BI_EMPLE VALUES (2, 106, 'ÁNGELA', 'MUÑOZ')"),
        QStringLiteral("INSERT INTO BI_EMPLE VALUES (1, 106, 'NO', 'EMPRESA UNO')"),
        QStringLiteral("INSERT INTO BI_EMPLE VALUES (1, 107, NULL, 'SOLO')"),
        // The session's responsible person and trainers.
        QStringLiteral("INSERT INTO GN_TERCE VALUES (1, 900, 'CARLOS', 'PEÑA RUIZ')"),
        QStringLiteral("INSERT INTO BI_CARGO VALUES (1, 5, 'JEFE DE NOMINA')"),
        QStringLiteral("INSERT INTO NM_CONTR VALUES (1, 900, 5, 1, 'OR', 5, 'A')"),
        QStringLiteral("INSERT INTO BI_CARGO VALUES (1, 6, 'CONTRATO ANTERIOR')"),
        QStringLiteral("INSERT INTO NM_CONTR VALUES (1, 900, 6, 1, 'OR', 10, 'I')"),
        QStringLiteral("INSERT INTO BI_EMPLE VALUES (2, 800, 'ROSA', 'GIL')"),
        QStringLiteral("INSERT INTO BI_EMPLE VALUES (1, 801, 'PEDRO', 'SANZ')"),
        QStringLiteral("INSERT INTO FD_ENTID VALUES (1, 7, 'SENA REGIONAL')"),
        QStringLiteral("INSERT INTO FD_ENTID VALUES (2, 8, 'OTRA EMPRESA')"),
    };
}

QStringList SessionRows(int para, int sesi)
{
    return {
        QStringLiteral("INSERT INTO FD_SESIO SELECT 1, %1, 'INDUCCION' WHERE NOT EXISTS "
                       "(SELECT 1 FROM FD_SESIO WHERE COD_EMPR = 1 AND COD_SESI = %1)")
            .arg(sesi),
        QStringLiteral("INSERT INTO FD_MHORA VALUES (1, %1, 1, %2, 2026, 12)").arg(para).arg(sesi),
        QStringLiteral("INSERT INTO FD_DHORA VALUES (1, %1, 1, %2, 2026, 12, 3, '2026-12-03 08:00:00', "
                       "'2026-12-03 12:00:00')")
            .arg(para)
            .arg(sesi),
    };
}

QString Attendee(int sesi, const char* kind, double ide, int emin, int node, int niv1, int niv2, int niv3, int niv4)
{
    return QStringLiteral("INSERT INTO FD_DPLIN VALUES (1, 1, 1, %1, '%2', %3, 1, '%4', %5, %6, %7, %8, %9, %10)")
        .arg(sesi)
        .arg(QLatin1String(kind))
        .arg(ide, 0, 'f', 0)
        .arg(TreeId(emin))
        .arg(node)
        .arg(emin)
        .arg(niv1)
        .arg(niv2)
        .arg(niv3)
        .arg(niv4);
}
