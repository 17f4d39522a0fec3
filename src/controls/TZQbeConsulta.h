#pragma once
// The statement built from a list of query-by-example conditions. No widget
// and no database: the text depends only on the column names and kinds, never
// on what the user typed, which travels as parameter values.
#include <QList>
#include <QString>
#include <QVariant>

#include "clib/Export.h"
#include "controls/TZQbeCondicion.h"

struct ZAFREL_OPR_EXPORT TZQbeConsulta {
    struct Valor {
        QString Nombre;  // parameter name without the colon
        TFieldType Tipo;
        QVariant Dato;  // QString, int, double or QDateTime
    };
    QString Texto;
    QList<Valor> Valores;

    // The base query narrowed by the non-blank conditions, or the base text
    // unchanged when all are blank. Dates are read with `formatoFecha`.
    // Raises EConvertError for a number or date that does not convert.
    static TZQbeConsulta Construir(const QString& base, const QList<TZQbeCondicion>& condiciones, bool upperCase,
                                   const QString& formatoFecha);

    // A column name as it may stand in the statement: a plain identifier as
    // it is (so PostgreSQL folds it like the result column), any other name
    // quoted.
    static QString Identificador(const QString& campo);
};
