#pragma once
// Statement texts the data module sends to the application server. They are
// part of the server contract: every blank, leading, trailing and doubled,
// is sent as written here.
#include <QString>

namespace DRuZeduzSql {

// Shape of the query-by-example dataset: no rows, four columns.
inline const QString kQbe =
    QStringLiteral(" SELECT COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE (1 = 0) \r\n");

// Session header. The two variants differ only in the cast that brings the
// session code back as a 32-bit integer; "ORA" is the Oracle driver.
inline const QString kSessionHeaderHead = QStringLiteral("SELECT D.RMT_PARA, D.RMT_PLCU, ");
inline const QString kSessionHeaderTail =
    QStringLiteral(" AS COD_SESI, S.NOM_SESI, D.FEC_INIC, D.HOR_INIC, D.HOR_FINA, D.RES_PONS, D.TIP_FORM, D.ENT_EXPO, "
                   "D.LUG_SESI FROM FD_DPLSE D, FD_SESIO S, FD_MHORA M, FD_DHORA H WHERE (D.COD_EMPR = S.COD_EMPR) AND "
                   "(D.COD_SESI = S.COD_SESI) AND (D.COD_EMPR = :P_COD_EMPR) AND (D.RMT_PARA = :P_RMT_PARA) AND "
                   "(D.RMT_PLCU = :P_RMT_PLCU) AND (D.FEC_INIC <= :P_FEC_SESI) AND (D.FEC_FINA >= :P_FEC_SESI) AND "
                   "(D.COD_SESI = :P_COD_SESI) AND (M.COD_EMPR = D.COD_EMPR) AND (M.ANO_CALE = :P_ANO_CALE) AND "
                   "(M.MES_CALE = :P_MES_CALE) AND (M.RMT_PARA = D.RMT_PARA) AND (M.RMT_PLCU = D.RMT_PLCU) AND "
                   "(M.COD_SESI = D.COD_SESI) AND (H.COD_EMPR = D.COD_EMPR) AND (H.ANO_CALE = M.ANO_CALE) AND "
                   "(H.MES_CALE = M.MES_CALE) AND (H.DIA_CALE = :P_DIA_CALE) AND (H.RMT_PARA = M.RMT_PARA) AND "
                   "(H.RMT_PLCU = M.RMT_PLCU) AND (H.COD_SESI = M.COD_SESI) GROUP BY D.RMT_PARA, D.RMT_PLCU, "
                   "S.NOM_SESI, D.FEC_INIC, D.HOR_INIC, D.HOR_FINA, D.RES_PONS, D.TIP_FORM, D.ENT_EXPO, D.LUG_SESI ");
inline const QString kSessionHeaderGeneral =
    kSessionHeaderHead + QStringLiteral("CAST(MIN(D.COD_SESI) AS INTEGER)") + kSessionHeaderTail;
inline const QString kSessionHeaderOracle =
    kSessionHeaderHead + QStringLiteral("CAST(MIN(D.COD_SESI) AS NUMBER(10))") + kSessionHeaderTail;

// Session header lookups.
inline const QString kPosition = QStringLiteral(
    " SELECT CG.NOM_CARG, C.RMT_NIVE, N.NOM_NIVE  FROM NM_CONTR C, BI_CARGO CG, GN_NIVEL N, GN_ANIVE NV  WHERE "
    " (C.COD_EMPR = CG.COD_EMPR) AND  (C.COD_CARG = CG.COD_CARG) AND  (C.COD_EMPR = NV.COD_EMPR) AND "
    " (C.COD_ARBO = NV.COD_ARBO) AND  (C.IDE_ARBO = NV.IDE_ARBO) AND  (C.RMT_NIVE = NV.RMT_ANIV) AND "
    " (NV.COD_EMPR = N.COD_EMPR) AND  (NV.COD_ARBO = N.COD_ARBO) AND  (NV.IDE_ARBO = N.IDE_ARBO) AND "
    " (NV.COD_NIVE = N.COD_NIVE) AND  (NV.NUM_NIVE = N.NUM_NIVE) AND  (NV.IDE_NIVE = N.IDE_NIVE) AND "
    " (C.COD_EMPR = :P_COD_EMPR) AND  (C.COD_EMPL = :P_COD_EMPL) AND  (C.IND_ACTI = 'A') ");
inline const QString kEmployeeAnyCompany =
    QStringLiteral(" SELECT COD_EMPL, NOM_EMPL, APE_EMPL  FROM BI_EMPLE  WHERE (COD_EMPL = :P_COD_EMPL) ");
// Also the attendee statement of kind "E".
inline const QString kEmployee =
    QStringLiteral(" SELECT COD_EMPL, NOM_EMPL, APE_EMPL  FROM BI_EMPLE  WHERE (COD_EMPR = "
                   ":P_COD_EMPR) AND  (COD_EMPL = :P_COD_EMPL) ");
inline const QString kCourse = QStringLiteral(
    " SELECT C.COD_CURS COD_CURS, C.NOM_CURS NOM_CURS  FROM FD_PLCUR P, FD_CURSO C  WHERE P.COD_EMPR = :PSMCOD_EMPR "
    " AND P.RMT_PARA = :PINRMT_PARA  AND P.RMT_PLCU = :PINRMT_PLCU  AND C.COD_EMPR = P.COD_EMPR "
    " AND C.COD_CURS = P.COD_CURS");

// Attendee names of kinds "F" and "X".
inline const QString kFamily = QStringLiteral(" SELECT COD_FAMI, NOM_FAMI, APE_FAMI  FROM BI_FAMIL  WHERE (COD_EMPR = "
                                              ":P_COD_EMPR) AND  (COD_FAMI = :P_COD_FAMI) ");
inline const QString kSecondEmployee = QStringLiteral(" SELECT COD_EMPL, NOM_EMPL, APE_EMPL  FROM RL_EMPLE  WHERE "
                                                      "(COD_EMPR = :P_COD_EMPR) AND  (COD_EMPL = :P_COD_EMPL) ");

// Organisational tree lookups.
inline const QString kNodeAtLevel =
    QStringLiteral(" SELECT N.COD_NIVE COD_NIVE, N.NOM_NIVE NOM_NIVE, A.RMT_ANTE  FROM GN_NIVEL N, GN_ANIVE A  WHERE "
                   "(N.COD_EMPR = A.COD_EMPR) AND  (N.COD_ARBO = A.COD_ARBO) AND  (N.IDE_ARBO = A.IDE_ARBO) AND "
                   " (N.COD_NIVE = A.COD_NIVE) AND  (N.NUM_NIVE = A.NUM_NIVE) AND  (N.IDE_NIVE = A.IDE_NIVE) AND "
                   " (A.COD_EMPR = :P_COD_EMPR) AND  (A.COD_ARBO = :P_COD_ARBO) AND  (A.IDE_ARBO = :P_IDE_ARBO) AND "
                   " (N.COD_NIVE = :P_COD_NIVE) AND  (A.RMT_ANIV = :P_RMT_ANIV) ");
inline const QString kNode =
    QStringLiteral(" SELECT N.COD_NIVE COD_NIVE, N.NOM_NIVE NOM_NIVE, A.RMT_ANTE  FROM GN_NIVEL N, GN_ANIVE A  WHERE "
                   "(N.COD_EMPR = A.COD_EMPR) AND  (N.COD_ARBO = A.COD_ARBO) AND  (N.IDE_ARBO = A.IDE_ARBO) AND "
                   " (N.COD_NIVE = A.COD_NIVE) AND  (N.NUM_NIVE = A.NUM_NIVE) AND  (N.IDE_NIVE = A.IDE_NIVE) AND "
                   " (A.COD_EMPR = :P_COD_EMPR) AND  (A.COD_ARBO = :P_COD_ARBO) AND  (A.IDE_ARBO = :P_IDE_ARBO) AND "
                   " (A.RMT_ANIV = :P_RMT_ANIV) ");
inline const QString kNodeNameAtLevel =
    QStringLiteral(" SELECT N.COD_NIVE COD_NIVE, N.NOM_NIVE NOM_NIVE  FROM GN_NIVEL N, GN_ANIVE A  WHERE "
                   "(N.COD_EMPR = A.COD_EMPR) AND  (N.COD_ARBO = A.COD_ARBO) AND  (N.IDE_ARBO = A.IDE_ARBO) AND "
                   " (N.COD_NIVE = A.COD_NIVE) AND  (N.NUM_NIVE = A.NUM_NIVE) AND  (N.IDE_NIVE = A.IDE_NIVE) AND "
                   " (A.COD_EMPR = :P_COD_EMPR) AND  (A.COD_ARBO = :P_COD_ARBO) AND  (A.IDE_ARBO = :P_IDE_ARBO) AND "
                   " (N.COD_NIVE = :P_COD_NIVE) AND  (A.RMT_ANIV = :P_RMT_ANIV) ");

}  // namespace DRuZeduzSql
