#pragma once
// The lookup button of the suite's forms. It carries what the lookup dialog
// needs (query, columns to hand back, titles, caption) and receives the chosen
// row's values in Valores. Its click reaches the form through the ordinary
// clicked() signal; it never takes the keyboard focus.
#include "clib/Export.h"
#include <QString>
#include <QStringList>
#include <QToolButton>

class SDCOMConnection;

class ZAFREL_OPR_EXPORT TZPField : public QToolButton {
    Q_OBJECT
public:
    explicit TZPField(QWidget* parent = nullptr);

    // 0: the lookup lists every row at once; any other value: it starts with
    // the query-by-example entry.
    int Tag = 0;
    QString Titulo;         // caption of the lookup dialog
    QStringList Titulos;    // one column title per query column, or empty
    QStringList Variables;  // column names whose values are handed back
    QStringList Valores;    // the handed-back values, one per variable
    QStringList SQL;        // the query, one or more lines
    // The connection of the lookup's dataset; set by the host, not owned.
    SDCOMConnection* RemoteServer = nullptr;
};
