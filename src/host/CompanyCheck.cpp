#include "host/CompanyCheck.h"

#include <QComboBox>
#include <QWidget>

int CompanyIndex(QWidget* form, const QString& code)
{
    auto* list = form ? form->findChild<QComboBox*>(QStringLiteral("cmbEmpresa")) : nullptr;
    bool ok = false;
    const int value = code.trimmed().toInt(&ok);
    return list && ok ? list->findData(value) : -1;
}

QString MissingCompanyMessage(const QString& code)
{
    return QStringLiteral("La empresa %1 no existe en la base de datos.").arg(code);
}
