#include "host/FormWalk.h"

#include "clib/Application.h"
#include "clib/Exceptions.h"
#include "clib/StandardError.h"
#include "dataset/DCOMConnection.h"
#include "framework/RptPreview.h"
#include "host/CompanyCheck.h"
#include "host/HostTexts.h"
#include "report/Report.h"
#include "server/StatementTrace.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace {

// Diagnostics for the benchmark (bench/), read from the environment.
//   ZHOST_TRACE_STATEMENTS=FILE  every statement sent once the module is
//       loaded, one line each (the data layer's trace, server/StatementTrace.h).
QString diagnosticPath(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

QList<TCourseRow> rowsOf(const QAbstractItemModel& m)
{
    QList<TCourseRow> rows;
    if (m.columnCount() < 5) return rows;
    auto at = [&m](int row, int col) { return m.index(row, col).data().toString().trimmed(); };
    for (int row = 0; row < m.rowCount(); ++row)
        rows.append({at(row, 0), at(row, 1), at(row, 2), at(row, 3), at(row, 4)});
    return rows;
}

}  // namespace

// Stops the trace when the walk ends, however it ends.
struct TFormWalk::Trace {
    ~Trace() { StatementTrace::Stop(); }
};

TFormWalk::TFormWalk(const TConnectionArgs& connection, TSheetOutput& output) : connection_(connection), output_(output)
{
    // Every message the plug-in would show goes to standard error, and the
    // first error ends the walk.
    Application.BatchMode = true;
    Application.SetMessageSink([this](TApplication::MessageKind kind, const QString& message) {
        if (kind == TApplication::MessageKind::Error) failed_ = true, lastMessage_ = message;
        PrintError(message);
    });
    Application.SetModalResponder([this](QDialog* d) { return answer(d); });
    SetRptPageSinkArrangement([this](zrep::TfrxReport& report) { return output_.PagesOf(report); });
    SetRptPreviewArrangement([this](zrep::TfrxReport& report) {
        try {
            output_.Shown(report);
            shown_ = true;
        } catch (const std::exception& e) {
            Application.HandleException(e);
        }
    });
}

TFormWalk::~TFormWalk()
{
    module_.Close();
    SetRptPageSinkArrangement({});
    SetRptPreviewArrangement({});
    Application.SetModalResponder({});
    Application.SetMessageSink({});
}

void TFormWalk::Stop(const QString& message)
{
    lastMessage_ = message;
    PrintError(message);
    throw Stopped{};
}

void TFormWalk::check()
{
    if (failed_) throw Stopped{};
}

template<class T> T* TFormWalk::child(const char* name)
{
    T* w = form_->findChild<T*>(QString::fromLatin1(name));
    if (!w) Stop(kMsgNoControl.arg(QLatin1String(name)));
    return w;
}

void TFormWalk::Load()
{
    QString error;
    if (!module_.Open(TModuleLoader::DefaultPath(), error)) Stop(error);
    const std::uintptr_t wid = module_.Load(connection_);
    check();
    form_ = QWidget::find(WId(wid));
    if (!form_) Stop(kMsgNoForm);
    traceStatements();
}

// From here on: the statements of the load (the form reading the
// companies) are not the walk's.
void TFormWalk::traceStatements()
{
    const QString path = diagnosticPath("ZHOST_TRACE_STATEMENTS");
    if (path.isEmpty()) return;
    if (!StatementTrace::Start(path)) Stop(kMsgNoTraceFile.arg(path));
    trace_ = std::make_unique<Trace>();
}

void TFormWalk::ChooseCompany(const QString& code)
{
    auto* combo = child<QComboBox>("cmbEmpresa");
    const int index = CompanyIndex(form_, code);
    if (index < 0) Stop(MissingCompanyMessage(code));
    if (combo->currentIndex() != index) combo->setCurrentIndex(index);
    check();
}

// Key by key, so the field's key filter applies.
void TFormWalk::TypeDate(const QString& date)
{
    auto* edit = child<QLineEdit>("EdtFecSesi");
    edit->clear();
    for (QChar ch : date) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
    check();
}

QString TFormWalk::DateText() { return child<QLineEdit>("EdtFecSesi")->text(); }

SDCOMConnection& TFormWalk::Connection() { return *child<SDCOMConnection>("DCOMCnction"); }

bool TFormWalk::LookUp(const std::function<int(const QList<TCourseRow>&)>& choose)
{
    auto* button = child<QAbstractButton>("ZPFieldCodCurs");
    choose_ = choose;
    accepted_ = false;
    button->click();
    choose_ = {};
    check();
    return accepted_;
}

// The lookup dialog: select the chosen row and accept it as a user would.
int TFormWalk::answer(QDialog* dialog)
{
    auto* grid = dialog->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"));
    auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("BitBtnAceptar"));
    if (!grid || !ok || !grid->model() || !choose_) return QDialog::Rejected;
    const int row = choose_(rowsOf(*grid->model()));
    if (row < 0 || row >= grid->model()->rowCount()) return QDialog::Rejected;
    grid->setCurrentIndex(grid->model()->index(row, 0));
    ok->click();
    accepted_ = dialog->result() == QDialog::Accepted;
    return dialog->result();
}

QStringList TFormWalk::Hours(const char* list)
{
    auto* combo = child<QComboBox>(list);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

void TFormWalk::ChooseHour(const char* list, int index) { child<QComboBox>(list)->setCurrentIndex(index); }

void TFormWalk::TypeObservations(const QString& text) { child<QPlainTextEdit>("MmoObsErva")->setPlainText(text); }

void TFormWalk::Accept()
{
    auto* accept = child<QAbstractButton>("BitBtnAcepta");
    if (!accept->isEnabled()) Stop(kMsgAcceptDisabled);
    shown_ = false;
    accept->click();
    check();
    if (!shown_) Stop(kMsgNoSheet);
}
