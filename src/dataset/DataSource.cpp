#include "dataset/DataSource.h"

#include "clib/Dispatch.h"
#include "dataset/DataSet.h"

void TDataSource::SetDataSet(TDataSet* ds)
{
    if (ds == dataSet_) return;
    disconnect(conn_);
    disconnect(gone_);
    dataSet_ = ds;
    if (ds) {
        conn_ = connect(ds, &TDataSet::DataChanged, this, [this] {
            emit DataChanged();
            if (OnDataChange) Dispatch([this] { OnDataChange(this); });
        });
        gone_ = connect(ds, &QObject::destroyed, this, [this] { dataSet_ = nullptr; });
    }
    emit DataChanged();
    if (OnDataChange) Dispatch([this] { OnDataChange(this); });
}
