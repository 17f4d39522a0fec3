#pragma once
// A dataset as the report sees it: the dataset of the dataset layer under the
// user name the template's expressions use, and the field names it offers.
#include "clib/Export.h"
#include <QObject>
#include <QString>
#include <QStringList>

class TDataSet;

namespace zrep {

class ZAFREL_GNPROCE_EXPORT TfrxDBDataset : public QObject {
    Q_OBJECT
public:
    explicit TfrxDBDataset(QObject* parent = nullptr) : QObject(parent) {}
    QString UserName;
    TDataSet* DataSet = nullptr;
    bool CloseDataSource = false;  // the report never closes the dataset after a run
    bool BCDToCurrency = false;
    // Field names offered to the report; empty offers all fields.
    QStringList FieldAliases;
};

}  // namespace zrep
