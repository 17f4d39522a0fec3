#pragma once
// The in-memory table of the class library: open from creation, rows inserted
// and posted by the program, kept in ascending order of IndexFieldNames.
#include <QString>
#include <QVariant>
#include <QVector>
#include <vector>

#include "clib/Export.h"
#include "dataset/DataSet.h"

class ZAFREL_OPR_EXPORT TClientDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TClientDataSet(QObject* parent = nullptr);
    // The fields the rows are kept in order of, separated by semicolons
    // ("APE_ASIS;TIP_ASIS"): the first decides, each next one breaks the ties
    // of those before it. Text sorts as the Spanish locale sorts it, and two
    // texts the locale holds equal by their characters; a null value comes
    // before every other. Rows equal in every field keep their arrival order.
    QString IndexFieldNames;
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
    struct Key {
        int Index;
        TFieldType Type;
    };
    const std::vector<Key>& keys() const;
    int insertPosition(const QVector<QVariant>& row) const;
    QVector<QVariant> pending_;
    bool writable_ = false;  // created: rows may be inserted
    // The fields of IndexFieldNames, found once for the names they were
    // found for.
    mutable QString keyNames_;
    mutable std::vector<Key> keys_;
};
