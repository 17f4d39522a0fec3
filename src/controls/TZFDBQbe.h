#pragma once
// The query-by-example button. Bound to a remote dataset whose command text is
// the base query, it runs that query with a suffix appended, or narrowed by
// conditions the user enters, one per column of the dataset:
//   text columns     begin with the typed text (in upper case on both sides
//                    when SQLUpperCase);
//   number columns   equal the typed number;
//   date columns     fall on the typed day, typed in FormatoFecha.
// The conditions name only the dataset's own result columns and carry every
// typed value as a bound parameter (:QBE_1, :QBE_2, ...); the base query is
// wrapped as a subselect so that a result column named like a column of
// several joined tables stays unambiguous:
//   SELECT * FROM (<base>) Q WHERE (UPPER(NOM_CURS) LIKE UPPER(:QBE_1) ESCAPE '!')
// The entry is a modal dialog shown through Application.ExecModal.
#include <QList>
#include <QString>
#include <QToolButton>

#include "clib/Export.h"
#include "controls/TZQbeCondicion.h"

class SClientDataSet;

class ZAFREL_OPR_EXPORT TZFDBQbe : public QToolButton {
    Q_OBJECT
public:
    explicit TZFDBQbe(QWidget* parent = nullptr);

    // 1: the base query already holds WHERE, so a suffix given to Zquery
    // starts with " AND "; 0: it starts with " WHERE ". Read by the callers
    // that build suffixes; the conditions of the entry never depend on it.
    int Tag = 0;
    QString FormatoFecha = QStringLiteral("dd/MM/yyyy");
    // Kept for the forms that set it: this button always narrows the query
    // on the server, never filters fetched rows.
    bool PermiteFiltro = false;
    // true: accepting the entry runs the query at once; false: the conditions
    // wait for the next Zquery("").
    bool Refrescar = true;
    bool SQLUpperCase = true;
    // true: the next Inicializar forgets the conditions of earlier entries.
    bool Limpiar = false;

    // Binds the button to `ds` (not owned) and takes its current command text
    // as the base query. Conditions of another dataset are forgotten.
    void SetDataset(SClientDataSet* ds);
    SClientDataSet* Dataset() const { return ds_; }

    // Prepares a new round on the bound dataset: its command text becomes the
    // base query again (unless it is the text this button last ran), the
    // conditions are dropped when Limpiar is set, and with `abrir` the
    // dataset is run at once as Zquery("") would.
    void Inicializar(bool abrir);

    // Closes the dataset and runs it: with a non-empty `suffix`, the base
    // query followed by the suffix; otherwise the base query narrowed by the
    // current conditions, or unchanged when there are none. Errors of the
    // query propagate (EDatabaseError); a typed value that does not convert
    // raises EConvertError before anything runs.
    void Zquery(const QString& suffix);

    // Shows the entry dialog over the dataset's columns, prefilled with the
    // current conditions. Accepted: the conditions are replaced and, with
    // Refrescar, the query runs. Returns whether the entry was accepted. A
    // click on the button does the same through the event dispatch.
    bool Entrada();

    const QList<TZQbeCondicion>& Condiciones() const { return conditions_; }
    void SetCondiciones(const QList<TZQbeCondicion>& conditions) { conditions_ = conditions; }

    // Object name of the entry dialog; its line edits are named after the
    // dataset's fields.
    static const char* const kDialogName;  // "ZQbeEntrada"

private:
    SClientDataSet* ds_ = nullptr;
    QString base_;
    QString lastRun_;
    QList<TZQbeCondicion> conditions_;
};
