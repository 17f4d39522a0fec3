#pragma once
// The notes component of the process forms: the title of the form and the
// name under which the suite knows it.
#include <QObject>
#include <QString>

#include "clib/Export.h"

class ZAFREL_OPR_EXPORT TZNotas : public QObject {
    Q_OBJECT
public:
    explicit TZNotas(QObject* parent = nullptr) : QObject(parent) {}

    QString TituloForma;
    QString Forma;
};
