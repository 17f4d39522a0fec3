#pragma once
// The in-memory table of the class library: open from creation, rows inserted
// and posted by the program, kept in ascending order of IndexFieldName as the
// Spanish locale sorts text; equal keys keep their arrival order.
#include <QString>
#include <QVariant>
#include <QVector>

#include "clib/Export.h"
#include "dataset/DataSet.h"

class ZAFREL_OPR_EXPORT TClientDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TClientDataSet(QObject* parent = nullptr);
    QString IndexFieldName;
    void CreateDataSet();  // opens empty with the persistent fields
    void EmptyDataSet();   // removes every row; stays open
    void Insert();         // starts a new row; fields are then set
    void Append() { Insert(); }
    void Post();  // stores the row at its index position; cursor on it
                  // (Insert while a row is pending posts that row first)
    void Cancel();

protected:
    TResultSet InternalOpen() override;

private:
    int insertPosition(const QVector<QVariant>& row) const;
    QVector<QVariant> pending_;
    bool writable_ = false;  // created: rows may be inserted
};
