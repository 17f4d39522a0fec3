#include "setup/RowWriter.h"

#include "clib/Exceptions.h"
#include "server/DataServer.h"

#include <QDateTime>

void TRowWriter::Insert(const QString& table, const QStringList& columns, const QVariantList& values)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    QVector<QVariant> bound;
    bound.reserve(values.size());
    for (QVariant v : values) {
        if (v.typeId() == QMetaType::QDateTime) v = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else if (v.typeId() == QMetaType::QDate)
            v = v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        bound.append(v);
    }
    try {
        server_.Run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                    bound);
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(QStringLiteral("Error al insertar en %1: %2").arg(table, e.Message()));
    }
}
