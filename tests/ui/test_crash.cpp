// The start after a crash while an alarm was armed: missed, taken over, or an
// unreadable record erased with a message.

#include "Fakes.h"
#include "WindowProbe.h"

#include <CrashBox.h>

#include <QAction>
#include <QLabel>

namespace {

// One start after a crash: the record found on disk, the moment of the start, and what the check
// box and the main window must show afterwards.
struct CrashCase
{
    const char* name;
    // Written as the planned alarm before the window exists, and expected back unchanged both as
    // the box's third line and in planned() afterwards.
    const char* stored;  // PlanWeckzeit as found
    int h, m, s;         // the start, on 24.12.2018
    const char* caption; // of the box; empty: no box
    const char* fields;  // the entry afterwards
    const char* label2;  // the main window's row label afterwards
};

class CrashRecovery : public WindowTest, public ::testing::WithParamInterface<CrashCase>
{
};

TEST_P(CrashRecovery, ReportsOrTakesOverThePlannedAlarm)
{
    const CrashCase& c = GetParam();
    // The clock is set before the record is written and the window created, so the check compares
    // the stored time with this start.
    now = EncodeDate(2018, 12, 24) + MakeTime(c.h, c.m, c.s, 0);
    WritePlannedAlarm(c.stored);
    std::vector<std::string> lines;
    std::string caption;
    // The hook runs while the box is up, so the title and the four label texts are copied out
    // before it closes; if no box appears, lines stays empty and caption stays "".
    dialogs.whileShown = [&](QDialog& box) {
        auto& form = dynamic_cast<TForm1&>(box);
        caption = form.windowTitle().toStdString();
        // The labels are read in the order Label1, Label4, Label2, Label3, so lines[2] holds the
        // stored time and lines[0], [1] and [3] hold the message rows around it.
        for (const QLabel* l : {form.Label1, form.Label4, form.Label2, form.Label3}) {
            lines.push_back(l->text().toStdString());
        }
    };
    // Creating the window runs the crash check, and any box it shows passes through the dialog
    // hook above.
    TUhrFormular& w = create();
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(Fields(w), c.fields);
    EXPECT_EQ(w.Label2->text().toStdString(), c.label2);
    // Only the caption separates the two outcomes; any other caption counts as missed.
    const bool takenOver = std::string(c.caption) == "Noch nicht verpaßt!";
    if (!lines.empty()) {
        EXPECT_EQ(lines[2], c.stored);
        EXPECT_EQ(lines[0], takenOver ? "Der Wecktermin steht " : "Tirilo ...   hat Sie ");
        EXPECT_EQ(lines[1], takenOver ? "noch aus! Zeitpunkt:" : "leider zum Zeitpunkt");
        EXPECT_EQ(lines[3], takenOver ? "Termin wird übernommen." : "nicht wecken können!");
    }
    // Only a taken-over alarm leaves the arm button and the menu item enabled; a missed one leaves
    // the entry empty.
    EXPECT_EQ(w.SpeedButton1->isEnabled(), takenOver);
    EXPECT_FALSE(w.SpeedButton1->Down()); // never armed by the check
    EXPECT_EQ(w.Einschalten1->isEnabled(), takenOver);
    // A readable record is neither rewritten nor erased by the check.
    EXPECT_EQ(planned(), c.stored); // left as read until disarmed or the end
    EXPECT_TRUE(messages.boxes.empty());
}

// AtTheMomentIsMissed starts at exactly 07:30:00, the stored time, and still counts as missed. In
// MoreThanADayAheadShowsHoursWithinADay, 24.12. 06:00 to 26.12. 08:00 is 50 hours, yet the fields
// show "02 00" with "heute".
INSTANTIATE_TEST_SUITE_P(
    Cases, CrashRecovery,
    ::testing::Values(CrashCase{"Missed", "24.12.2018 07:30:00", 8, 0, 0, "Leider verpaßt!", "   ",
                                "um .. "},
                      CrashCase{"AtTheMomentIsMissed", "24.12.2018 07:30:00", 7, 30, 0,
                                "Leider verpaßt!", "   ", "um .. "},
                      CrashCase{"TakenOver", "24.12.2018 07:30:00", 6, 0, 0, "Noch nicht verpaßt!",
                                "07 30 01 30", "heute"},
                      CrashCase{"NextDay", "25.12.2018 05:15:00", 22, 0, 30, "Noch nicht verpaßt!",
                                "05 15 07 15", "morgen"},
                      CrashCase{"DateAloneIsMidnight", "25.12.2018", 23, 0, 0,
                                "Noch nicht verpaßt!", "00 00 01 00", "morgen"},
                      CrashCase{"MoreThanADayAheadShowsHoursWithinADay", "26.12.2018 08:00:00", 6,
                                0, 0, "Noch nicht verpaßt!", "08 00 02 00", "heute"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty record means no planned alarm, so neither the crash box nor a message box appears.
TEST_F(WindowTest, AnEmptyRecordShowsNothing)
{
    WritePlannedAlarm("");
    create();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(WindowTest, AnUnreadableRecordIsErasedWithAMessage)
{
    // A text that does not read as a date is erased with a plain message instead of the crash box.
    WritePlannedAlarm("gestern");
    TUhrFormular& w = create();
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].kind, "plain");
    EXPECT_EQ(messages.boxes[0].caption, "Problemmeldung");
    EXPECT_EQ(messages.boxes[0].text, "Falsches Zeitformat in tirilo.ini; Problem  behoben!");
    EXPECT_EQ(planned(), "");
    EXPECT_EQ(Fields(w), "   ");

    // The next start shows nothing.
    messages.boxes.clear();
    // A second create() finds the emptied record and shows nothing.
    create();
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(WindowTest, AFailedEraseIsShownAndTheWindowStillComes)
{
    WritePlannedAlarm("gestern");
    // Each file replacement fails here, so the erase fails too; the error box takes the place of
    // the plain message, and creation still completes.
    SetFileReplacer([](const std::string&, const std::string&) { return false; });
    TUhrFormular& w = create();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].kind, "error");
    EXPECT_EQ(messages.boxes[0].text, "nach tirilo.ini kann nicht geschrieben werden");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tirilo ..."));
    ResetFileReplacer();
    // The failed erase left the unreadable text in place.
    EXPECT_EQ(planned(), "gestern");
}

TEST_F(WindowTest, ATakenOverAlarmArmsAndFiresLikeAnyOther)
{
    now = EncodeDate(2018, 12, 24) + MakeTime(6, 0, 0, 0);
    WritePlannedAlarm("24.12.2018 07:30:00");
    TUhrFormular& w = create();
    // Pressing down, then calling the click handler, arms the alarm as a real press would; the
    // stored time is written back as it was.
    w.SpeedButton1->SetDown(true);
    w.SpeedButton1Click();
    EXPECT_EQ(planned(), "24.12.2018 07:30:00");
    // One millisecond past 07:30:00, because an alarm fires only after its moment, never at it.
    now = EncodeDate(2018, 12, 24) + MakeTime(7, 30, 0, 1);
    w.TimerTimer();
    EXPECT_TRUE(window->flags.Ringing);
}

} // namespace
