#pragma once
// Inserts rows during set-up: one prepared INSERT per table and column list,
// values bound by position. Date-times are written in the stored form
// 'YYYY-MM-DD HH:MM:SS'. Raises EDatabaseError with the driver's text.
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TRowWriter {
public:
    explicit TRowWriter(QSqlDatabase db) : db_(std::move(db)) {}
    void Insert(const QString& table, const QStringList& columns, const QVariantList& values);

private:
    QSqlDatabase db_;
    QHash<QString, std::shared_ptr<QSqlQuery>> prepared_;
};
