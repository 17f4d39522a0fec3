#pragma once
// The company the host was started for, among those the plug-in's form
// lists (its company list "cmbEmpresa", one item per company, the code as the
// item's data).
#include <QString>

class QWidget;

// The index of company `code` in the form's list; -1 when the code is no
// number or names no company of the database.
int CompanyIndex(QWidget* form, const QString& code);

// What the host says about a company that is not in the list.
QString MissingCompanyMessage(const QString& code);
