#include "host/BatchRoad.h"

#include "clib/Application.h"
#include "data/StatementTrace.h"
#include "report/PreparedReport.h"
#include "report/Report.h"
#include "framework/RptPreview.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Raised by a step of the road that cannot go on; the message is already out.
struct RoadStopped {};

// Diagnostics for the benchmark (bench/), read from the environment.
//   ZHOST_TRACE_STATEMENTS=FILE  every statement sent once the module is
//       loaded, one line each (the data layer's trace, data/StatementTrace.h).
//   ZHOST_SAVE_PREPARED=FILE     the prepared report in the engine's own file.
QString diagnosticPath(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

class Road {
public:
    Road(const THostOptions& o, const TConnectionArgs& c) : o_(o), c_(c) {}

    int Run()
    {
        // Every message the plug-in would show goes to standard error, and
        // the first error ends the road.
        Application.BatchMode = true;
        Application.SetMessageSink([this](TApplication::MessageKind kind, const QString& message) {
            std::fprintf(stderr, "%s\n", message.toUtf8().constData());
            if (kind == TApplication::MessageKind::Error) failed_ = true;
        });
        Application.SetModalResponder([this](QDialog* d) { return answer(d); });
        SetRptPreviewArrangement([this](zrep::TfrxReport& report) { writePdf(report); });
        SetRptPageSinkArrangement([this](zrep::TfrxReport& report) { return openPdf(report); });

        int rc = 1;
        try {
            walk();
            rc = written_ && !failed_ ? 0 : 1;
        } catch (const RoadStopped&) {
        }
        pdf_.reset();
        module_.Close();
        SetRptPageSinkArrangement({});
        SetRptPreviewArrangement({});
        Application.SetModalResponder({});
        Application.SetMessageSink({});
        return rc;
    }

private:
    void stop(const QString& message)
    {
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        throw RoadStopped{};
    }
    void check()
    {
        if (failed_) throw RoadStopped{};
    }
    template <class T>
    T* child(const char* name)
    {
        T* w = form_->findChild<T*>(QString::fromLatin1(name));
        if (!w) stop(QStringLiteral("El formulario del módulo no tiene el control %1.").arg(QLatin1String(name)));
        return w;
    }

    void walk()
    {
        QString error;
        if (!module_.Open(TModuleLoader::DefaultPath(), error)) stop(error);
        const std::uintptr_t wid = module_.Load(c_);
        check();
        form_ = QWidget::find(WId(wid));
        if (!form_) stop(QStringLiteral("El módulo no devolvió su formulario."));
        traceStatements();

        chooseCompany();
        typeDate();
        child<QAbstractButton>("ZPFieldCodCurs")->click();
        check();
        if (!accepted_) stop(QStringLiteral("La consulta de cursos no se aceptó."));
        chooseHour("cmbHorInic", o_.horaInicial, QStringLiteral("inicial"));
        chooseHour("cmbHorFina", o_.horaFinal, QStringLiteral("final"));
        child<QPlainTextEdit>("MmoObsErva")->setPlainText(o_.observaciones);
        auto* accept = child<QAbstractButton>("BitBtnAcepta");
        if (!accept->isEnabled()) stop(QStringLiteral("El botón Aceptar está deshabilitado."));
        accept->click();
        check();
        if (!written_) stop(QStringLiteral("El reporte no produjo ninguna hoja."));
    }

    // From here on: the statements of the load (the form reading the
    // companies) are not the road's.
    void traceStatements()
    {
        const QString path = diagnosticPath("ZHOST_TRACE_STATEMENTS");
        if (path.isEmpty()) return;
        if (!StatementTrace::Start(path))
            stop(QStringLiteral("No se pudo crear el archivo de sentencias %1.").arg(path));
        trace_ = std::make_unique<TraceOn>();
    }

    void chooseCompany()
    {
        auto* combo = child<QComboBox>("cmbEmpresa");
        bool ok = false;
        const int code = o_.empresa.toInt(&ok);
        const int index = ok ? combo->findData(code) : -1;
        if (index < 0) stop(QStringLiteral("La empresa %1 no existe en la base de datos.").arg(o_.empresa));
        if (combo->currentIndex() != index) combo->setCurrentIndex(index);
        check();
    }

    // Types the date key by key, so the field's key filter applies, then
    // leaves the field as a tab would.
    void typeDate()
    {
        auto* edit = child<QLineEdit>("EdtFecSesi");
        edit->clear();
        for (QChar ch : o_.fecha) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
            QApplication::sendEvent(edit, &release);
        }
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
        check();
    }

    void chooseHour(const char* name, const std::optional<QString>& hour, const QString& which)
    {
        if (!hour) return;
        auto* combo = child<QComboBox>(name);
        const int index = combo->findText(*hour);
        if (index < 0) stop(QStringLiteral("La hora %1 %2 no está en el horario de la sesión.").arg(which, *hour));
        combo->setCurrentIndex(index);
    }

    // The lookup dialog: select the row of the given plan parameter, sequence
    // and session, and accept it as a user would.
    int answer(QDialog* dialog)
    {
        auto* grid = dialog->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"));
        auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("BitBtnAceptar"));
        if (!grid || !ok || !grid->model()) return QDialog::Rejected;
        const QAbstractItemModel* m = grid->model();
        const QString wanted[] = {o_.parametro.trimmed(), o_.secuencial.trimmed(), o_.sesion.trimmed()};
        for (int row = 0; row < m->rowCount(); ++row) {
            bool match = m->columnCount() >= 3;
            for (int col = 0; match && col < 3; ++col)
                match = m->index(row, col).data().toString().trimmed() == wanted[col];
            if (!match) continue;
            grid->setCurrentIndex(m->index(row, 0));
            ok->click();
            accepted_ = dialog->result() == QDialog::Accepted;
            return dialog->result();
        }
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("No existe la sesión con parámetro %1, secuencial %2 y sesión %3 en la lista de "
                                    "cursos de la empresa.")
                         .arg(wanted[0], wanted[1], wanted[2])
                         .toUtf8()
                         .constData());
        failed_ = true;
        return QDialog::Rejected;
    }

    // The sheet's pages go into the PDF while the report is prepared, so
    // they are never all held at once. To save the whole prepared report
    // (ZHOST_SAVE_PREPARED) the report keeps them instead.
    zrep::TPageSink* openPdf(zrep::TfrxReport& report)
    {
        pdf_.reset();
        if (!diagnosticPath("ZHOST_SAVE_PREPARED").isEmpty()) return nullptr;
        pdf_ = exporterOf(report).Open(o_.pdf, report.Template().Title);
        return pdf_.get();
    }

    // The data module's export settings, or the defaults without them.
    const zrep::TfrxPDFExport& exporterOf(const zrep::TfrxReport& report) const
    {
        return report.PDFExport ? *report.PDFExport : defaultExport_;
    }

    void writePdf(zrep::TfrxReport& report)
    {
        try {
            if (pdf_) {
                const std::unique_ptr<zrep::TPdfStream> pdf = std::move(pdf_);
                pdf->Commit();
            } else {
                if (const QString path = diagnosticPath("ZHOST_SAVE_PREPARED"); !path.isEmpty())
                    zrep::SavePreparedReport(report.Prepared(), path);
                exporterOf(report).Export(report, o_.pdf);
            }
            written_ = true;
        } catch (const std::exception& e) {
            Application.HandleException(e);
        }
    }

    const THostOptions& o_;
    const TConnectionArgs& c_;
    TModuleLoader module_;
    QWidget* form_ = nullptr;
    // Stops the trace when the road ends, however it ends.
    struct TraceOn {
        ~TraceOn() { StatementTrace::Stop(); }
    };
    std::unique_ptr<TraceOn> trace_;
    std::unique_ptr<zrep::TPdfStream> pdf_;  // the sheet being written
    const zrep::TfrxPDFExport defaultExport_;
    bool failed_ = false;
    bool accepted_ = false;
    bool written_ = false;
};

} // namespace

int RunBatchRoad(const THostOptions& options, const TConnectionArgs& connection)
{
    return Road(options, connection).Run();
}
