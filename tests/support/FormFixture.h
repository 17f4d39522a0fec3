#pragma once
// A loaded plug-in on a small SQLite installation: two companies (1 and 7),
// one planned course with a session that has a timetable on 18/12/2026 at
// 08:00, 10:00 and 14:00, and a second session without one.
#include "support/TestSupport.h"

#include <QString>
#include <gtest/gtest.h>

class TFrmRuZeduz;
namespace zrep {
class TfrxReport;
}

class ParameterForm : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Answers the lookup dialog with the row whose session code is `sesion`
    // (Aceptar), or cancels it when `sesion` is empty.
    void answerLookup(const QString& sesion);
    // Clicks the course lookup button with that answer.
    void lookUp(const QString& sesion);
    // Runs `sql` on the fixture database.
    void exec(const QString& sql);

    QString dbPath;
    TFrmRuZeduz* form = nullptr;
    MessageRecorder rec;
    int shown = 0;  // reports shown through the preview arrangement
    std::unique_ptr<ModalAnswer> modal;
};
