#include "host/CompanyCheck.h"
#include "host/HostTexts.h"

#include <QComboBox>
#include <QWidget>

int CompanyIndex(QWidget* form, const QString& code)
{
    auto* list = form ? form->findChild<QComboBox*>(QStringLiteral("cmbEmpresa")) : nullptr;
    bool ok = false;
    const int value = code.trimmed().toInt(&ok);
    return list && ok ? list->findData(value) : -1;
}

QString MissingCompanyMessage(const QString& code) { return kMsgNoSuchCompany.arg(code); }
