#pragma once
// The template's script: named procedures whose statements assign
// expressions to properties of views and bands,
//
//   procedure GroupHeader1OnBeforePrint(Sender: TfrxComponent);
//   begin
//     MmoHorario.Text := 'De ' + <gStHorInic> + ' Hasta ' + <gStHorFina>;
//   end;
//
//   begin
//   end.
//
// Comments ({...}, (*...*), //) are skipped. Lengths read and written by the
// script (Left, Top, Width, Height) are in millimetres, like the template.
// Parsing raises Exception with a Spanish message.
#include "report/Expression.h"

#include "clib/Export.h"
#include <QHash>
#include <QString>
#include <vector>

namespace zrep {

class ScriptContext : public ExpressionContext {
public:
    virtual void SetProperty(const QString& object, const QString& property, const ReportValue& value) = 0;
};

class ZAFREL_GNPROCE_EXPORT ReportScript {
public:
    static ReportScript Parse(const QString& source);
    bool HasProcedure(const QString& name) const;
    // Runs procedure `name`. Raises Exception when it does not exist.
    void Run(const QString& name, ScriptContext& ctx) const;

private:
    struct Statement {
        QString Object, Property;
        Expression Value;
    };
    QHash<QString, std::vector<Statement>> procedures_;  // by lower-case name
    std::vector<Statement> main_;
};

}  // namespace zrep
