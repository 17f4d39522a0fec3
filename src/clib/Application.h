#pragma once
// The process-wide application object of the class library.
//
// It holds the company code in `Tag`, owns what the plug-in creates at load
// (destroyed on request, in the order the caller chooses), and is the one place
// where errors and plain messages reach the user: a message box in the GUI,
// standard error in batch mode, or a recorder installed by a test. Modal
// dialogs are shown through `ExecModal`, so that the batch road and tests can
// answer them without a screen.
#include "clib/Export.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>

class QDialog;
class QWidget;

class ZAFREL_OPR_EXPORT TApplication {
public:
    enum class MessageKind { Error, Information };
    // Receives every message the display would show.
    using MessageSink = std::function<void(MessageKind, const QString&)>;
    // Answers a modal dialog instead of running its event loop: the dialog is
    // shown (its show handlers run), the responder acts on it and returns the
    // result code, and the dialog is hidden again.
    using ModalResponder = std::function<int(QDialog*)>;

    static TApplication& Instance();

    // The company code (the host framework keeps it current).
    std::intptr_t Tag = 0;

    // Batch mode: messages go to standard error. Set by the host, never guessed.
    bool BatchMode = false;
    // A message shown in a box is also written to standard error, so that
    // whoever started the program from a terminal or a script reads it too.
    // Set by the host for its window.
    bool EchoToStandardError = false;

    // Ownership of created objects. `Own` keeps `obj` until `Destroy(obj)`;
    // objects still owned at `DestroyAll` are deleted in reverse creation order.
    // Creates and owns a form or data module under its instance name, then
    // runs its creation event (`DoCreate`) when it has one, as the class
    // library does once every component exists. An exception of the creation
    // event destroys the object and propagates.
    template<class T> T* CreateForm(const QString& name, QWidget* parent = nullptr)
    {
        T* obj = new T(parent);
        obj->setObjectName(name);
        Own(obj);
        if constexpr (requires { obj->DoCreate(); }) {
            try {
                obj->DoCreate();
            } catch (...) {
                Destroy(obj);
                throw;
            }
        }
        return obj;
    }
    void Own(QObject* obj);
    void Destroy(QObject* obj);
    void DestroyAll();
    // An owned object by its instance name, or nullptr.
    QObject* FindComponent(const QString& name) const;

    // The application-wide error display.
    void HandleException(const std::exception& e);
    void ShowError(const QString& message);
    // A plain message box (information).
    void ShowMessage(const QString& message);
    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }
    void SetModalResponder(ModalResponder responder) { modal_ = std::move(responder); }
    bool HasModalResponder() const { return bool(modal_); }
    int ExecModal(QDialog* dialog);

    // Caption of message boxes.
    QString Title = QStringLiteral("Formación y Desarrollo");

private:
    TApplication() = default;
    void show(MessageKind kind, const QString& message);

    QList<QPointer<QObject>> owned_;
    MessageSink sink_;
    ModalResponder modal_;
};

// The message of an action that ran out of memory (std::bad_alloc reaching
// the error display, or the process ended for want of memory).
ZAFREL_OPR_EXPORT extern const char kMsgNoMemory[];

// The application object, as the class library names it.
#define Application (TApplication::Instance())
