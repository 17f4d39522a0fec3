// The decisions of a print that need no printer: the sheet pages each choice
// of the dialog prints, and the job's options. Each row reads as the clerk's
// choice and what the sheet gets.
#include "report/PrintChoices.h"
#include "clib/Exceptions.h"
#include "report/JobNotice.h"

#include <gtest/gtest.h>

using namespace zrep;

namespace {
std::string pages(const std::vector<int>& v)
{
    std::string s;
    for (int p : v) s += (s.empty() ? "" : ",") + std::to_string(p);
    return s;
}
}  // namespace

TEST(PrintChoices, EachPageChoicePrintsExactlyThoseSheetPagesOnce)
{
    using R = TPageRange;
    using S = TPageSet;
    const struct {
        const char* why;
        TPageChoice choice;
        int pageCount;
        const char* expected;
    } cases[] = {
        {"all", {}, 5, "1,2,3,4,5"},
        {"from 2 to 4", {.Range = R::FromTo, .From = 2, .To = 4}, 5, "2,3,4"},
        {"the ends typed the other way round", {.Range = R::FromTo, .From = 4, .To = 2}, 5, "2,3,4"},
        {"a list of two pages", {.Range = R::List, .List = u"2,5"_qs}, 5, "2,5"},
        {"a range and a page", {.Range = R::List, .List = u"1-3,7"_qs}, 7, "1,2,3,7"},
        {"listed backwards: the sheet's order", {.Range = R::List, .List = u" 5 , 2 "_qs}, 5, "2,5"},
        {"named twice: printed once", {.Range = R::List, .List = u"2,2-3"_qs}, 5, "2,3"},
        {"the current page", {.Range = R::Current, .Current = 3}, 5, "3"},
        {"odd pages of all", {.Set = S::Odd}, 5, "1,3,5"},
        {"even pages of all", {.Set = S::Even}, 5, "2,4"},
        // Qt would hand CUPS "even" here, counting from the range's start.
        {"odd sheet pages of 2 to 5", {.Range = R::FromTo, .From = 2, .To = 5, .Set = S::Odd}, 5, "3,5"},
        {"even pages of a list", {.Range = R::List, .List = u"2,5"_qs, .Set = S::Even}, 5, "2"},
        {"the current page has no page set", {.Range = R::Current, .Current = 3, .Set = S::Even}, 5, "3"},
        {"last page first", {.Reverse = true}, 4, "4,3,2,1"},
        {"a list, last page first", {.Range = R::List, .List = u"1-2,4"_qs, .Reverse = true}, 4, "4,2,1"},
    };
    for (const auto& c : cases) EXPECT_EQ(pages(ChosenPages(c.choice, c.pageCount)), c.expected) << c.why;
}

TEST(PrintChoices, AChoiceThatNamesNoPageOfTheSheetIsSaidInSpanish)
{
    using R = TPageRange;
    const struct {
        const char* why;
        TPageChoice choice;
        QString message;
    } cases[] = {
        {"a word in the list",
         {.Range = R::List, .List = u"2,x"_qs},
         u"«2,x» no es una lista de páginas: separe con comas las páginas y los intervalos, y una con un guion la "
         "primera y la última página de cada intervalo (por ejemplo 1-3,7)."_qs},
        {"an empty list", {.Range = R::List, .List = u" "_qs}, {}},
        {"a comma too many", {.Range = R::List, .List = u"2,,5"_qs}, {}},
        {"a range backwards",
         {.Range = R::List, .List = u"4-2"_qs},
         u"El intervalo «4-2» termina antes de empezar: escríbalo como 2-4."_qs},
        {"page 0", {.Range = R::List, .List = u"0"_qs}, u"La hoja tiene 5 páginas; no tiene la página 0."_qs},
        {"a page past the end",
         {.Range = R::List, .List = u"2,9"_qs},
         u"La hoja tiene 5 páginas; no tiene la página 9."_qs},
        {"a range past the end",
         {.Range = R::FromTo, .From = 4, .To = 6},
         u"La hoja tiene 5 páginas; no tiene la página 6."_qs},
        {"odd pages of an even page",
         {.Range = R::List, .List = u"2"_qs, .Set = TPageSet::Odd},
         u"Entre las páginas elegidas no hay ninguna impar."_qs},
    };
    for (const auto& c : cases) {
        try {
            ChosenPages(c.choice, 5);
            ADD_FAILURE() << c.why << ": accepted";
        } catch (const Exception& e) {
            if (c.message.isEmpty()) EXPECT_TRUE(e.Message().contains(u"no es una lista de páginas"_qs)) << c.why;
            else
                EXPECT_EQ(e.Message(), c.message) << c.why;
        }
    }
    try {
        ChosenPages({.Range = R::Current, .Current = 2}, 1);
        ADD_FAILURE() << "a page of a one-page sheet that does not exist";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"La hoja tiene 1 página; no tiene la página 2."_qs);
    }
}

TEST(PrintChoices, TheJobGetsTheDialogsChoicesOnceAndThePaper)
{
    // Qt's list as the dialog leaves it: the page range and page set are
    // decided by the sheet, an empty billing says nothing.
    const TJobOptions fromDialog =
        DialogCupsOptions({u"number-up"_qs, u"4"_qs, u"job-billing"_qs, u""_qs, u"page-ranges"_qs, u"2,5"_qs,
                           u"page-set"_qs, u"even"_qs, u"job-hold-until"_qs, u"indefinite"_qs, u"job-sheets"_qs,
                           u"standard,none"_qs, u"media"_qs, u"na_letter_8.5x11in"_qs});
    EXPECT_EQ(fromDialog,
              (TJobOptions{{"number-up", "4"},
                           {"job-hold-until", "indefinite"},
                           {"job-sheets", "standard,none"},
                           {"media", "na_letter_8.5x11in"}}));

    TPrintChoices c;
    c.Other = fromDialog;
    c.Copies = 2;
    c.Collate = false;
    c.Sides = TSides::LongEdge;
    c.Color = false;
    EXPECT_EQ(JobOptions(c, "iso_a4_210x297mm"),
              (TJobOptions{{"number-up", "4"},
                           {"job-hold-until", "indefinite"},
                           {"job-sheets", "standard,none"},
                           {"copies", "2"},
                           {"multiple-document-handling", "separate-documents-uncollated-copies"},
                           {"sides", "two-sided-long-edge"},
                           {"print-color-mode", "monochrome"},
                           {"media", "iso_a4_210x297mm"}}))
        << "the sheet's paper wins over the dialog's";

    TPrintChoices plain;
    EXPECT_EQ(JobOptions(plain, "iso_a4_210x297mm"),
              (TJobOptions{{"copies", "1"}, {"sides", "one-sided"}, {"media", "iso_a4_210x297mm"}}))
        << "one copy has no collation; a printer without colour gets no colour mode";
}

TEST(PrintChoices, AJobThatWillNotSimplyPrintIsSaidOnceWithItsReason)
{
    using J = TJobStatus::TState;
    using K = TJobNotice::TKind;
    TPrintQueue idle{.Name = u"Oficina"_qs};
    TPrintQueue stopped{.Name = u"Oficina"_qs,
                        .State = TPrintQueue::TState::Stopped,
                        .Reasons = {u"paused"_qs},
                        .Message = u"The printer is not responding."_qs};
    const TPrintJob job(u"Oficina"_qs, 12);
    const struct {
        const char* why;
        TJobStatus status;
        bool cancelledHere;
        TJobCondition condition;
        K kind;
        QString message;  // its start
        QString line;
    } cases[] = {
        {"waiting its turn",
         {.State = J::Pending, .Queue = idle},
         false,
         TJobCondition::Queued,
         K::None,
         {},
         u"Trabajo 12 en «Oficina»: en cola."_qs},
        {"printing",
         {.State = J::Processing, .Queue = idle},
         false,
         TJobCondition::Printing,
         K::None,
         {},
         u"Trabajo 12 en «Oficina»: imprimiendo."_qs},
        {"its queue stopped with it waiting",
         {.State = J::Pending, .Reasons = {u"printer-stopped"_qs}, .Queue = stopped},
         false,
         TJobCondition::QueueStopped,
         K::AskCancel,
         u"La impresora «Oficina» se detuvo y el trabajo 12 espera en su cola: The printer is not responding "
         "(detenida)."_qs,
         u"Trabajo 12 en «Oficina»: en espera, la impresora está detenida."_qs},
        {"stopped by a filter",
         {.State = J::Stopped,
          .Message = u"Job stopped due to filter errors; please consult the error_log."_qs,
          .Queue = idle},
         false,
         TJobCondition::Stopped,
         K::AskCancel,
         u"La impresora «Oficina» detuvo el trabajo 12: Job stopped due to filter errors; please consult the "
         "error_log."_qs,
         u"Trabajo 12 en «Oficina»: detenido."_qs},
        {"held as asked",
         {.State = J::Held, .Reasons = {u"job-hold-until-specified"_qs}, .Queue = idle},
         false,
         TJobCondition::Held,
         K::Information,
         u"El trabajo 12 quedó retenido en la impresora «Oficina»: retenido hasta la hora pedida."_qs,
         u"Trabajo 12 en «Oficina»: retenido."_qs},
        {"cancelled at the server",
         {.State = J::Canceled, .Reasons = {u"job-canceled-by-user"_qs}, .Queue = idle},
         false,
         TJobCondition::Canceled,
         K::Error,
         u"El trabajo 12 fue cancelado en la impresora «Oficina»: cancelado por un usuario."_qs,
         u"Trabajo 12 en «Oficina»: cancelado."_qs},
        {"cancelled by the clerk",
         {.State = J::Canceled, .Queue = idle},
         true,
         TJobCondition::Canceled,
         K::None,
         {},
         u"Trabajo 12 en «Oficina»: cancelado."_qs},
        {"aborted, with no word of CUPS",
         {.State = J::Aborted, .Queue = idle},
         false,
         TJobCondition::Aborted,
         K::Error,
         u"La impresora «Oficina» no pudo imprimir el trabajo 12: sin motivo indicado."_qs,
         u"Trabajo 12 en «Oficina»: no se imprimió."_qs},
        {"completed",
         {.State = J::Completed, .Queue = idle},
         false,
         TJobCondition::Completed,
         K::None,
         {},
         u"Trabajo 12 en «Oficina»: terminado."_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConditionOf(c.status), c.condition) << c.why;
        const TJobNotice n = NoticeFor(job, c.status, c.cancelledHere);
        EXPECT_EQ(n.Kind, c.kind) << c.why;
        EXPECT_TRUE(n.Message.startsWith(c.message)) << c.why << ": " << n.Message.toStdString();
        EXPECT_EQ(n.Message.isEmpty(), c.message.isEmpty()) << c.why;
        EXPECT_EQ(n.Status, c.line) << c.why;
    }
}
