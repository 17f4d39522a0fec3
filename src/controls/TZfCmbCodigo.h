#pragma once
// A combo box whose items carry codes: Codigos[i] is the code of item i. The
// owner keeps both lists in step.
#include "clib/Export.h"
#include <QComboBox>
#include <QStringList>

class ZAFREL_OPR_EXPORT TZfCmbCodigo : public QComboBox {
    Q_OBJECT
public:
    explicit TZfCmbCodigo(QWidget* parent = nullptr);

    QStringList Codigos;

    // The code of the current item, or an empty text when there is none.
    QString CodigoActual() const;
};
