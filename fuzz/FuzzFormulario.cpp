// The loaded parameter form fed with typed texts: sizes handed to
// CambiarTamanoW, texts typed into the date field and into the lookup's
// incremental search and by-value boxes. None of them may run a statement
// (the search is in memory, the date is checked where it is typed), and the
// only messages are the form's own conversion and date messages.
#include "boundary/ZBoundary.h"
#include "clib/Application.h"
#include "controls/TZfCmbCodigo.h"
#include "dataset/DCOMConnection.h"
#include "fuzz/FuzzInput.h"
#include "plugin/DLLUFORM/DLLUFORM.h"
#include "plugin/URuZeduz/URuZeduzTextos.h"
#include "server/DataServer.h"
#include "setup/DatabaseSetup.h"
#include "setup/DemoData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>
#include <cstdlib>
#include <memory>

extern "C" std::uintptr_t ZOpLoadDllW(std::int32_t, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                      const char16_t*, const char16_t*, const char16_t*, const char16_t*);
extern "C" void CambiarTamanoW(const char16_t*, const char16_t*);
extern "C" void ZOpUnLoadDll();

namespace {
QWidget* form = nullptr;
int statements = 0;
QStringList messages;

const char16_t* w(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

void typeInto(QWidget* edit, const QString& text)
{
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
}

// Only these messages may follow a typed text.
bool expected(const QString& m)
{
    return m == URuZeduzTextos::kMsgFechaInvalida || m.endsWith(QStringLiteral(" no es un valor entero válido"));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit Qt's own statics go first. The module is
    // unloaded before them (its connections need the SQL registry).
    new QApplication(*argc, *argv);
    static QTemporaryDir dir;
    const QString db = QDir(dir.path()).filePath(QStringLiteral("fuzz.sqlite"));
    InitDatabase({QStringLiteral("SQLITE"), db, QString(), QString()}, true);
    Application.SetMessageSink([](TApplication::MessageKind, const QString& m) { messages << m; });
    const TSessionRef s = DemoSession();
    form = QWidget::find(WId(ZOpLoadDllW(0, w(QStringLiteral("SQLITE")), w(QStringLiteral("ZAFREL")), w(db), u"", u"",
                                         w(QString::number(s.Empresa)), u"", u"1.0;16/12/2026")));
    if (!form) std::abort();
    form->findChild<SDCOMConnection*>(QStringLiteral("DCOMCnction"))->Server().OnStatement =
        [](const QString&, const QVector<QVariant>&) { ++statements; };
    form->findChild<QLineEdit*>(QStringLiteral("EdtFecSesi"))->setText(s.Fecha.toString(QStringLiteral("dd/MM/yyyy")));
    std::atexit([] { ZOpUnLoadDll(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const int action = data[0] % 3;
    const int column = data[1];
    const QStringList fields = FuzzFields(data + 2, size - 2);
    messages.clear();
    statements = 0;

    switch (action) {
    case 0: {
        // A text that is no integer leaves the size as it was.
        const QSize before = form->size();
        CambiarTamanoW(w(fields.value(0)), w(fields.value(1)));
        if (!messages.isEmpty() && form->size() != before) std::abort();
        break;
    }
    case 1: {
        auto* edit = form->findChild<QLineEdit*>(QStringLiteral("EdtFecSesi"));
        edit->clear();
        typeInto(edit, fields.value(0));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
        break;
    }
    case 2: {
        // The lookup runs its own query when it opens; only what happens
        // while the texts are typed counts.
        Application.SetModalResponder([&](QDialog* d) {
            if (d != Captura) return int(QDialog::Rejected);
            const int before = statements;
            if (Captura->CmbCampos->count() > 0)
                Captura->CmbCampos->setCurrentIndex(column % Captura->CmbCampos->count());
            typeInto(Captura->edtBusqueda, fields.value(0));
            Captura->edtValor->setText(fields.value(1));
            Captura->SpeedButton1->click();
            Captura->edtBusqueda->setText(fields.value(2));
            if (statements != before) std::abort();
            statements = 0;
            return int(QDialog::Rejected);
        });
        form->findChild<QAbstractButton*>(QStringLiteral("ZPFieldCodCurs"))->click();
        Application.SetModalResponder({});
        break;
    }
    }
    if (action != 2 && statements != 0) std::abort();
    for (const QString& m : messages)
        if (!expected(m)) std::abort();
    return 0;
}
