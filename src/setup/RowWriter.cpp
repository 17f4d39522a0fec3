#include "setup/RowWriter.h"

#include "clib/Exceptions.h"

#include <QDateTime>
#include <QSqlError>

void TRowWriter::Insert(const QString& table, const QStringList& columns, const QVariantList& values)
{
    const QString key = table + u'(' + columns.join(u',') + u')';
    std::shared_ptr<QSqlQuery>& q = prepared_[key];
    if (!q) {
        q = std::make_shared<QSqlQuery>(db_);
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        if (!q->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
            throw EDatabaseError(
                QStringLiteral("Error al preparar la inserción en %1: %2").arg(table, q->lastError().text()));
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        QVariant v = values[i];
        if (v.typeId() == QMetaType::QDateTime) v = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else if (v.typeId() == QMetaType::QDate)
            v = v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        q->bindValue(int(i), v);
    }
    if (!q->exec())
        throw EDatabaseError(QStringLiteral("Error al insertar en %1: %2").arg(table, q->lastError().text()));
}
