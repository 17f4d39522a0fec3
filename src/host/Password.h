#pragma once
// The database password: PGPASSWORD, or asked of the user (a dialog in the
// window, the terminal without echo in batch). Never taken from the command
// line, never printed.
#include <QString>

// PGPASSWORD's value (`found` tells whether it was set), removed from the
// environment once read.
QString PasswordFromEnvironment(bool& found);
QString AskPasswordOnTerminal(const QString& prompt);
