#pragma once
// A data source: passes its dataset's changes on to controls.
#include "clib/Export.h"
#include <QMetaObject>
#include <QObject>
#include <functional>

class TDataSet;

class ZAFREL_OPR_EXPORT TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr) : QObject(parent) {}
    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* ds);
    std::function<void(TDataSource*)> OnDataChange;

signals:
    void DataChanged();

private:
    TDataSet* dataSet_ = nullptr;
    QMetaObject::Connection conn_;
    QMetaObject::Connection gone_;
};
