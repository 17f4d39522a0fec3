#pragma once
// zhost's command line described once. `zhost --help` and the manual page
// zhost(1) are both written from these tables, so they cannot disagree: a
// new command is a row of kCommands, a new option a row of kOptions (and a
// word in the synopsis of each command that takes it).
#include <QString>
#include <span>

struct TUsageCommand {
    const char* name;      // how the manual page heads it
    const char* synopsis;  // what follows "zhost"; "\n" starts a continuation line
    const char* text;      // what the command does
};

struct TUsageOption {
    const char* names;  // "--db ARCHIVO", "-h, --help"
    const char* text;
};

// An environment variable zhost reads.
struct TUsageVariable {
    const char* name;
    const char* text;
};

struct TUsageExit {
    int code;
    const char* text;
};

extern const std::span<const TUsageCommand> kCommands;
extern const std::span<const TUsageOption> kOptions;
extern const std::span<const TUsageVariable> kVariables;
extern const std::span<const TUsageExit> kExitCodes;

// The project's version, as --version and the window's title show it.
QString ZhostVersion();

// What `zhost --help` prints: the commands, the options, the environment and
// the exit codes, wrapped to 80 columns.
QString HelpText();
// What `zhost --version` prints.
QString VersionText();
// The manual page zhost(1) in man(7) markup, in Spanish, from the same
// tables; `date` goes into its title line (YYYY-MM-DD).
QString ManPage(const QString& date);
