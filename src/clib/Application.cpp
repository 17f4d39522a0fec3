#include "clib/Application.h"

#include "clib/Exceptions.h"
#include "clib/StandardError.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QWidget>
#include <new>

const char kMsgNoMemory[] = "No hay memoria suficiente para continuar.";

TApplication& TApplication::Instance()
{
    static TApplication app;
    return app;
}

void TApplication::Own(QObject* obj) { owned_.append(QPointer<QObject>(obj)); }

void TApplication::Destroy(QObject* obj)
{
    if (!obj) return;
    owned_.removeIf([obj](const QPointer<QObject>& p) { return p.isNull() || p.data() == obj; });
    delete obj;
}

void TApplication::DestroyAll()
{
    while (!owned_.isEmpty()) {
        QPointer<QObject> p = owned_.takeLast();
        delete p.data();
    }
}

QObject* TApplication::FindComponent(const QString& name) const
{
    for (const QPointer<QObject>& p : owned_)
        if (p && p->objectName() == name) return p.data();
    return nullptr;
}

void TApplication::HandleException(const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e)) return;
    if (auto* ex = dynamic_cast<const Exception*>(&e)) show(MessageKind::Error, ex->Message());
    else if (dynamic_cast<const std::bad_alloc*>(&e))
        show(MessageKind::Error, QString::fromUtf8(kMsgNoMemory));
    else
        show(MessageKind::Error, QString::fromUtf8(e.what()));
}

void TApplication::ShowError(const QString& message) { show(MessageKind::Error, message); }

void TApplication::ShowMessage(const QString& message) { show(MessageKind::Information, message); }

void TApplication::show(MessageKind kind, const QString& message)
{
    if (sink_) {
        sink_(kind, message);
        return;
    }
    const bool shown = !BatchMode && qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!shown || EchoToStandardError) PrintError(message);
    if (!shown) return;
    QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information, Title, message,
                    QMessageBox::Ok);
    ExecModal(&box);
}

int TApplication::ExecModal(QDialog* dialog)
{
    if (!modal_) return dialog->exec();
    // Shown as on a screen, so that its show handlers run before the answer.
    dialog->show();
    const int result = modal_(dialog);
    dialog->hide();
    return result;
}
