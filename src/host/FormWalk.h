#pragma once
// The plug-in's form driven as a user drives it, without a screen: load the
// plug-in, choose the company, type the date, run the course lookup and
// accept a row, choose the hours, type the observations and press Accept.
// Every message the plug-in would show goes to standard error, and an error
// ends the walk (TFormWalk::Stopped). The host's preview arrangement hands
// the prepared report to a TSheetOutput instead of showing it.
#include "host/ModuleLoader.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QDialog;
class QWidget;
class SDCOMConnection;

namespace zrep {
class TfrxReport;
class TPageSink;
}  // namespace zrep

// Where the sheets of a walk go.
class TSheetOutput {
public:
    virtual ~TSheetOutput() = default;
    // The report starts preparing: the sink its pages go to as they are
    // laid out, or nullptr to keep them in the report.
    virtual zrep::TPageSink* PagesOf(zrep::TfrxReport& report) = 0;
    // The report is shown: its sheet is complete. Raises Exception.
    virtual void Shown(zrep::TfrxReport& report) = 0;
};

// One row of the course lookup, trimmed as the form trims it.
struct TCourseRow {
    QString Parametro, Secuencial, Sesion, CodCurs, NomCurs;
    // Plan parameter, sequence and session: what tells one session from another.
    bool SameSession(const TCourseRow& other) const
    {
        return Parametro == other.Parametro && Secuencial == other.Secuencial && Sesion == other.Sesion;
    }
};

class TFormWalk {
public:
    // Raised by a step that cannot go on; its message is already out.
    struct Stopped {};

    TFormWalk(const TConnectionArgs& connection, TSheetOutput& output);
    ~TFormWalk();
    TFormWalk(const TFormWalk&) = delete;
    TFormWalk& operator=(const TFormWalk&) = delete;

    // Loads the plug-in and finds its form.
    void Load();
    void ChooseCompany(const QString& code);
    // Types the date key by key and leaves the field as a tab would.
    void TypeDate(const QString& date);

    // The date field's text, as the form reads it.
    QString DateText();
    // The form's connection to the data server.
    SDCOMConnection& Connection();

    // Opens the course lookup; `choose` sees its rows and returns the index
    // of the row to accept, or -1 to cancel the dialog. True when a row was
    // accepted and the form took it (its timetable read).
    bool LookUp(const std::function<int(const QList<TCourseRow>&)>& choose);

    // The items of an hour list ("cmbHorInic", "cmbHorFina").
    QStringList Hours(const char* list);
    void ChooseHour(const char* list, int index);
    void TypeObservations(const QString& text);
    // Presses Accept; Stopped unless the report reached the output.
    void Accept();

    // Writes `message` to standard error and raises Stopped.
    [[noreturn]] void Stop(const QString& message);
    // After Stopped, as a user goes on once the message is read: the form
    // takes the next step. The message that stopped the walk.
    void Resume() { failed_ = false; }
    const QString& LastMessage() const { return lastMessage_; }

private:
    void check();
    template<class T> T* child(const char* name);
    int answer(QDialog* dialog);
    void traceStatements();

    const TConnectionArgs& connection_;
    TSheetOutput& output_;
    TModuleLoader module_;
    QWidget* form_ = nullptr;
    std::function<int(const QList<TCourseRow>&)> choose_;
    bool failed_ = false;
    QString lastMessage_;
    bool accepted_ = false;
    bool shown_ = false;
    struct Trace;
    std::unique_ptr<Trace> trace_;
};
