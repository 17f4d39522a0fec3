#include "support/LookupAnswer.h"

#include <QAbstractButton>
#include <QAbstractItemView>

int AcceptLookupRow(QDialog* dialog, const TLookupRowMatch& match)
{
    auto* grid = dialog->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"));
    auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("BitBtnAceptar"));
    if (!grid || !ok || !grid->model()) return QDialog::Rejected;
    const QAbstractItemModel& rows = *grid->model();
    for (int row = 0; row < rows.rowCount(); ++row)
        if (match(rows, row)) {
            grid->setCurrentIndex(rows.index(row, 0));
            ok->click();
            return dialog->result();
        }
    return QDialog::Rejected;
}

TLookupRowMatch SessionRow(int parametro, int secuencial, int sesion)
{
    return [=](const QAbstractItemModel& m, int row) {
        return m.index(row, 0).data().toInt() == parametro && m.index(row, 1).data().toInt() == secuencial
            && m.index(row, 2).data().toInt() == sesion;
    };
}
