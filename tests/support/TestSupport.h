#pragma once
// Test helpers: a recorder for the application-wide message display and a
// scripted answer for modal dialogs.
#include "clib/Application.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <ostream>

// Records every message the application would show, for one test's lifetime.
class MessageRecorder {
public:
    MessageRecorder()
    {
        Application.SetMessageSink([this](TApplication::MessageKind k, const QString& m) {
            (k == TApplication::MessageKind::Error ? errors : infos).append(m);
            all.append(m);
        });
    }
    ~MessageRecorder() { Application.SetMessageSink({}); }
    QStringList errors, infos, all;
    void clear()
    {
        errors.clear();
        infos.clear();
        all.clear();
    }
};

// Answers modal dialogs with `answer` for one test's lifetime.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<int(QDialog*)> answer) { Application.SetModalResponder(std::move(answer)); }
    ~ModalAnswer() { Application.SetModalResponder({}); }
};

// A QString as the UTF-16 text the module's wide exports take; valid while
// `s` lives.
inline const char16_t* w(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

// Path of a fresh file name in a temporary folder removed at exit.
QString TempPath(const QString& name);

// A failed comparison shows a text as text, not as 2-byte objects.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
