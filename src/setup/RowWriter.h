#pragma once
// Inserts rows during set-up: one prepared INSERT per table and column list,
// values bound by position. Date-times are written in the stored form
// 'YYYY-MM-DD HH:MM:SS'. Raises EDatabaseError with the driver's text.
#include <QString>
#include <QStringList>
#include <QVariant>

class TDataServer;

class TRowWriter {
public:
    // Writes through `server`, inside its write transaction.
    explicit TRowWriter(TDataServer& server) : server_(server) {}
    void Insert(const QString& table, const QStringList& columns, const QVariantList& values);

private:
    TDataServer& server_;
};
