#pragma once
// The process-wide application object of the class library.
//
// It holds the company code in `Tag`, owns what the plug-in creates at load
// (destroyed on request, in the order the caller chooses), and is the one place
// where errors and plain messages reach the user: a message box in the GUI,
// standard error in batch mode, or a recorder installed by a test. Modal
// dialogs are shown through `ExecModal`, so that the batch road and tests can
// answer them without a screen.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>

class QDialog;
class QWidget;

class TApplication {
public:
    enum class MessageKind { Error, Information };
    // Receives every message the display would show.
    using MessageSink = std::function<void(MessageKind, const QString&)>;
    // Answers a modal dialog instead of running its event loop; returns the
    // dialog's result code.
    using ModalResponder = std::function<int(QDialog*)>;

    static TApplication& Instance();

    // The company code (the host framework keeps it current).
    std::intptr_t Tag = 0;

    // Batch mode: messages go to standard error. Set by the host, never guessed.
    bool BatchMode = false;

    // Ownership of created objects. `Own` keeps `obj` until `Destroy(obj)`;
    // objects still owned at `DestroyAll` are deleted in reverse creation order.
    template <class T>
    T* CreateForm(const QString& name, QWidget* parent = nullptr)
    {
        T* obj = new T(parent);
        obj->setObjectName(name);
        Own(obj);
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

// The application object, as the class library names it.
#define Application (TApplication::Instance())
