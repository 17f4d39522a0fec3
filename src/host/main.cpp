// zhost: a small stand-in for the suite's host application. It loads the
// plug-in through its exports and embeds its form, creates databases, and
// walks the report road without a screen.
#include "clib/Application.h"
#include "clib/Exceptions.h"
#include "clib/FileNames.h"
#include "clib/StandardError.h"
#include "dataset/DataSet.h"
#include "framework/SpanishInterface.h"
#include "framework/WindowCare.h"
#include "host/AbruptEnd.h"
#include "host/BatchRoad.h"
#include "host/CommandLine.h"
#include "host/CompanyCheck.h"
#include "host/DayBatch.h"
#include "host/HostTexts.h"
#include "host/HostWindow.h"
#include "host/ModuleLoader.h"
#include "host/Password.h"
#include "host/Printers.h"
#include "host/RuntimeDir.h"
#include "host/SignedSheets.h"
#include "host/Usage.h"
#include "report/PinnedFonts.h"
#include "server/pg/ConnInfo.h"
#include "setup/DatabaseSetup.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QInputDialog>
#include <QRegularExpression>
#include <cstdio>
#include <malloc.h>

namespace {

// The user a PostgreSQL connection string names, else PGUSER.
QString userOf(const QString& conninfo)
{
    static const QRegularExpression kUser(QStringLiteral("(?:^|\\s)user\\s*=\\s*'?([^\\s']+)"));
    const QRegularExpressionMatch m = kUser.match(conninfo);
    return m.hasMatch() ? m.captured(1) : qEnvironmentVariable("PGUSER");
}

TConnectionArgs connectionFor(const THostOptions& o, bool windowed)
{
    TConnectionArgs c;
    c.empresa = o.empresa;
    if (o.usePg) {
        c.protocolo = QStringLiteral("PG");
        c.servidor = o.pg;
        c.usuario = userOf(o.pg);
        bool found = false;
        c.clave = PasswordFromEnvironment(found);
        // Asked only when the server wants one that no password file gives.
        if (!found && PgServerAsksForPassword(c.servidor, c.usuario)) {
            const QString prompt = kMsgPasswordPrompt;
            c.clave = windowed ? QInputDialog::getText(nullptr, kCaptionPassword, prompt, QLineEdit::Password)
                               : AskPasswordOnTerminal(prompt);
        }
    } else {
        c.protocolo = QStringLiteral("SQLITE");
        c.servidor = AbsoluteFileName(o.db.isEmpty() ? kDefaultDatabase : o.db);
    }
    return c;
}

int runInitDb(const THostOptions& o)
{
    const TConnectionArgs c = connectionFor(o, false);
    try {
        InitDatabase({c.protocolo, c.servidor, c.usuario, c.clave}, o.demo);
    } catch (const Exception& e) {
        PrintError(e.Message());
        return 1;
    }
    PrintError(o.demo ? kMsgCreatedWithDemo.arg(c.servidor) : kMsgCreated.arg(c.servidor));
    return 0;
}

int runWindow(QApplication& app, const THostOptions& o)
{
    // Every message of the window is also on standard error.
    Application.EchoToStandardError = true;
    if (o.db.isEmpty() && !o.usePg && !QFileInfo::exists(kDefaultDatabase)) {
        Application.ShowError(kMsgNoDemo.arg(AbsoluteFileName(kDefaultDatabase)));
        return 1;
    }
    TModuleLoader module;
    QString error;
    if (!module.Open(TModuleLoader::DefaultPath(), error)) {
        Application.ShowError(error);
        return 1;
    }
    const std::uintptr_t wid = module.Load(connectionFor(o, true));
    QWidget* form = wid ? QWidget::find(WId(wid)) : nullptr;
    if (!form) return 1;
    // The form would open on an empty company list.
    if (CompanyIndex(form, o.empresa) < 0) {
        Application.ShowError(MissingCompanyMessage(o.empresa));
        module.Close();
        return 1;
    }
    THostWindow window(module, form);
    window.setWindowTitle(kTitle.arg(window.windowTitle(), ZhostVersion()));
    window.show();
    const int rc = app.exec();
    module.Close();
    return rc;
}

// Standard error carries the system's own messages only: the libraries'
// diagnostics (an image decoder's complaint about a broken logo, a driver's
// notice after the server went away, Qt's about a runtime folder it cannot
// make) are dropped there, on the window road as on the batch roads. What
// ends the process is said, in Spanish words around Qt's own. A thread Qt
// cannot start would leave it waiting for that thread's work for ever: that
// is the end of the memory.
void quietLibraryMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("QThread::start: Thread creation error"))) EndForWantOfMemory();
    if (type == QtFatalMsg) PrintError(kMsgQtFatal.arg(message));
}

// The sheet is drawn with the pinned fonts only. A font folder that lacks
// them is said at start, before the form opens or a file is begun; the fonts
// are set up once per process, so the report pays nothing more for it.
QString pinnedFontsProblem()
{
    try {
        zrep::PinnedFonts::Directory();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

// The program's icon, drawn at the theme's sizes (the same files the
// installation puts into the hicolor theme).
QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/zhost/icons/%1x%1/apps/zhost.png").arg(size), QSize(size, size));
    return icon;
}

bool hasDisplay()
{
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY")
        || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv)
{
    InstallAbruptEnds();
    qInstallMessageHandler(quietLibraryMessages);
    // One heap for every thread. The work is done on one thread, and each
    // further heap would reserve 64 MB of address space, which a memory
    // limit (ulimit -v) counts: with them the threads that Pango starts to
    // sort fonts could not be made under a limit far above what is used.
    mallopt(M_ARENA_MAX, 1);
    QStringList args;
    // Every byte of a path stays; CommandLine turns the other values into texts.
    for (int i = 1; i < argc; ++i) args << FileNameFromBytes(QByteArray(argv[i]));
    QString error;
    const std::optional<THostOptions> parsed = ParseCommandLine(args, error);
    if (!parsed) {
        PrintError(error);
        PrintError(kMsgSeeHelp);
        return 2;
    }
    const THostOptions& o = *parsed;
    if (o.command == THostOptions::Command::Help || o.command == THostOptions::Command::Version) {
        const QString text = o.command == THostOptions::Command::Help ? HelpText() : VersionText();
        std::fputs(text.toUtf8().constData(), stdout);
        return 0;
    }
    if (o.command == THostOptions::Command::Window && !hasDisplay()) {
        PrintError(kMsgNoDisplay);
        return 1;
    }
    // Without a window the road runs on the offscreen platform; the plug-in
    // still builds its real widgets.
    if (o.command != THostOptions::Command::Window) qputenv("QT_QPA_PLATFORM", "offscreen");

    const TRuntimeDir runtimeDir;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zhost"));
    QApplication::setApplicationVersion(ZhostVersion());
    // The desktop entry zhost.desktop and its icon in the icon theme. The
    // icon's seven sizes are decoded only where a window shows them: the
    // other roads run offscreen, where no window manager asks for an icon.
    QApplication::setDesktopFileName(QStringLiteral("zhost"));
    if (o.command == THostOptions::Command::Window) QApplication::setWindowIcon(programIcon());
    InstallSpanishInterface();
    InstallWindowCare();

    if (o.command == THostOptions::Command::Report || o.command == THostOptions::Command::Window
        || o.command == THostOptions::Command::Signatures) {
        const QString problem = pinnedFontsProblem();
        if (!problem.isEmpty()) {
            if (o.command == THostOptions::Command::Window) {
                Application.EchoToStandardError = true;
                Application.ShowError(problem);
            } else {
                PrintError(problem);
            }
            return 1;
        }
    }

    switch (o.command) {
    case THostOptions::Command::InitDb: return runInitDb(o);
    case THostOptions::Command::Report:
        return o.todas ? RunDayBatch(o, connectionFor(o, false)) : RunBatchRoad(o, connectionFor(o, false));
    case THostOptions::Command::Signatures: return RunSignedSheets(o, connectionFor(o, false));
    case THostOptions::Command::Sessions: return RunDaySessions(o, connectionFor(o, false));
    case THostOptions::Command::Printers: return RunPrinters();
    case THostOptions::Command::Window: return runWindow(app, o);
    case THostOptions::Command::Help:
    case THostOptions::Command::Version: break;
    }
    return 0;
}
