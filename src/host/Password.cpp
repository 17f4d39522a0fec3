#include "host/Password.h"

#include <cstdio>
#include <termios.h>
#include <unistd.h>

QString PasswordFromEnvironment(bool& found)
{
    found = qEnvironmentVariableIsSet("PGPASSWORD");
    const QString password = found ? qEnvironmentVariable("PGPASSWORD") : QString();
    // Read once: the rest of the process (the module, libpq, anything it
    // starts) gets the password only where it is handed over.
    qunsetenv("PGPASSWORD");
    return password;
}

QString AskPasswordOnTerminal(const QString& prompt)
{
    if (!isatty(STDIN_FILENO)) return {};
    std::fprintf(stderr, "%s", prompt.toUtf8().constData());
    std::fflush(stderr);
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    char buf[1024] = {};
    const bool ok = std::fgets(buf, sizeof buf, stdin) != nullptr;
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fprintf(stderr, "\n");
    QString s = ok ? QString::fromUtf8(buf) : QString();
    while (s.endsWith(u'\n') || s.endsWith(u'\r')) s.chop(1);
    return s;
}
