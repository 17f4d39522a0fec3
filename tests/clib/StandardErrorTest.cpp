#include "clib/StandardError.h"

#include <gtest/gtest.h>

namespace {

TEST(StandardError, ControlCharactersReachTheTerminalEscaped)
{
    const struct {
        const char* why;
        QString text;
        const char* shown;
    } cases[] = {
        {"an escape sequence would clear the screen", QStringLiteral("\x1b[2J"), "\\e[2J"},
        {"an OSC sequence ended by BEL would retitle the window", QStringLiteral("\x1b]0;otro\x07"), "\\e]0;otro\\x07"},
        {"a carriage return would let the rest overwrite the line", QStringLiteral("bien\rmal"), "bien\\rmal"},
        {"a tab", QStringLiteral("a\tb"), "a\\tb"},
        {"NUL and DEL", QString(QChar(0)) + QChar(0x7F), "\\x00\\x7F"},
        {"a C1 control (a whole CSI in one code point)", QString(QChar(0x9B)) + QStringLiteral("8m"), "\\u009B8m"},
        {"the line break stays a line break", QStringLiteral("uno\ndos"), "uno\ndos"},
        {"letters, marks and quotes stay", QStringLiteral("Peña ÁNGELA «x» \\ €"), "Peña ÁNGELA «x» \\ €"},
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalText(c.text), QByteArray(c.shown)) << c.why;
}

}  // namespace
