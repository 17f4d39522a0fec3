#pragma once
// Answers the lookup dialog as a user does: selects a row in its grid and
// presses Aceptar.
#include <QAbstractItemModel>
#include <QDialog>
#include <functional>

using TLookupRowMatch = std::function<bool(const QAbstractItemModel& rows, int row)>;

// Accepts the first row `match` picks and returns the dialog's result; with
// no such row the dialog is left alone and Rejected is returned.
int AcceptLookupRow(QDialog* dialog, const TLookupRowMatch& match);

// A match on the plan parameter, sequence and session (the lookup's first
// three columns).
TLookupRowMatch SessionRow(int parametro, int secuencial, int sesion);
