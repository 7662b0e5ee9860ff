// The alarm controller: the typical alarm from entry to clearing, the control
// states after every operation, and the tick's clock, countdown and firing.

#include "Fakes.h"
#include "WindowProbe.h"

#include <Autostart.h>
#include <MausHandling.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <optional>

namespace {

TEST_F(WindowTest, TypicalAlarmFromEntryToClearing)
{
    at(10, 3, 27);
    TUhrFormular& w = create();
    w.show();

    // A double-click on the empty minutes field offers the first alarm.
    QTest::mouseDClick(w.EditMin, Qt::LeftButton);
    EXPECT_EQ(Fields(w), "10 10 00 07");
    EXPECT_EQ(w.Label2->text(), QStringLiteral("heute"));
    EXPECT_TRUE(w.SpeedButton1->isEnabled());
    EXPECT_EQ(Hint(w.SpeedButton1), QStringLiteral(" Einschalten! "));
    EXPECT_TRUE(w.SpeedButton2->isEnabled());
    EXPECT_EQ(Hint(w.SpeedButton2), QStringLiteral(" Eingabe löschen "));

    // Armed: the planned alarm is on disk and the entry is locked.
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(sounds.clicks, std::vector<bool>{true});
    EXPECT_EQ(planned(), "16.12.2026 10:10:27");
    EXPECT_TRUE(w.SpeedButton1->Down());
    EXPECT_FALSE(w.EditMin->isEnabled());
    EXPECT_EQ(GlyphOf(w), "tray");

    // The countdown, every second.
    at(10, 5, 0);
    w.TimerTimer();
    EXPECT_EQ(Fields(w), "10 10 00 05");
    EXPECT_EQ(tray.tip, QString()); // no icon shown: nothing to refresh

    // Not at the alarm moment itself, only after it.
    now = window->entry.AlarmTime;
    w.TimerTimer();
    EXPECT_TRUE(sounds.starts.empty());
    now = window->entry.AlarmTime + MakeTime(0, 0, 0, 1);
    w.TimerTimer();
    ASSERT_EQ(sounds.starts.size(), 1u);
    EXPECT_EQ(sounds.starts[0], std::make_pair(true, true));
    EXPECT_TRUE(window->flags.Ringing);
    ASSERT_FALSE(pointer.moves.empty());
    EXPECT_EQ(pointer.moves.back(), CentreOnScreen(w.SpeedButton1));
    ASSERT_TRUE(pointer.confined);
    // The window's rectangle, widened where it would cut off the alarm or
    // the clear button: both must stay wholly reachable.
    QPoint topLeft, bottomRight;
    FormRectOnScreen(pointer, &w, topLeft, bottomRight, -10, -60);
    const QRect alarmButton(w.SpeedButton1->mapToGlobal(QPoint(0, 0)), w.SpeedButton1->size());
    const QRect clearButton(w.SpeedButton2->mapToGlobal(QPoint(0, 0)), w.SpeedButton2->size());
    EXPECT_EQ(*pointer.confined,
              QRect(topLeft, bottomRight - QPoint(1, 1)) | alarmButton | clearButton);
    EXPECT_TRUE(pointer.confined->contains(clearButton)) << "the clear button is cut off";

    // Placed anew by the window manager after the firing: held where the
    // window now is.
    w.move(w.pos() + QPoint(40, 30));
    ASSERT_TRUE(pointer.confined);
    EXPECT_TRUE(pointer.confined->contains(
        QRect(w.SpeedButton2->mapToGlobal(QPoint(0, 0)), w.SpeedButton2->size())));

    // The stop click frees the pointer and asks the chords to end.
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(sounds.StopRequested);
    EXPECT_FALSE(pointer.confined);
    EXPECT_EQ(sounds.terminations, 1);
    EXPECT_FALSE(w.SpeedButton1->Down());

    // The run reports its end.
    EXPECT_TRUE(window->flags.Ringing);
    sounds.End();
    EXPECT_FALSE(window->flags.Ringing);
    EXPECT_FALSE(sounds.StopRequested);
    EXPECT_FALSE(w.SpeedButton1->isEnabled());
    EXPECT_EQ(pointer.moves.back(), CentreOnScreen(w.SpeedButton2));
    EXPECT_EQ(planned(), "16.12.2026 10:10:27"); // kept until disarmed or the end

    // The clear click empties the entry and frees the pointer.
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(Fields(w), "   ");
    EXPECT_EQ(w.Label2->text(), QStringLiteral("um .. "));
    EXPECT_EQ(w.Label3->text(), QStringLiteral("in .."));
    EXPECT_FALSE(w.SpeedButton1->isEnabled());
    EXPECT_GE(pointer.releases, 2);
}

// The state of every control the operations drive; nullopt: not checked.
struct ControlStates
{
    std::optional<bool> sb1Enabled, sb1Down;
    std::optional<QString> sb1Hint;
    std::optional<bool> sb2Enabled;
    std::optional<std::string> sb2Glyph;
    std::optional<QString> sb2Hint;
    std::optional<bool> fieldsEnabled, spinsEnabled;
    std::optional<QString> label2;
    std::optional<bool> einschalten, abstellen, lschen, berprfen, einstellungen, beenden,
        ausblenden;
};

ControlStates Read(const TUhrFormular& w)
{
    ControlStates s;
    s.sb1Enabled = w.SpeedButton1->isEnabled();
    s.sb1Down = w.SpeedButton1->Down();
    s.sb1Hint = Hint(w.SpeedButton1);
    s.sb2Enabled = w.SpeedButton2->isEnabled();
    s.sb2Glyph = GlyphOf(w);
    s.sb2Hint = Hint(w.SpeedButton2);
    bool fields = true;
    for (const QWidget* f : {w.EditStd, w.EditMin, w.EditInStd, w.EditInMin}) {
        fields = fields && f->isEnabled();
    }
    s.fieldsEnabled = fields;
    s.spinsEnabled = w.SpinButton1->isEnabled() && w.SpinButton2->isEnabled();
    s.label2 = w.Label2->text();
    s.einschalten = w.Einschalten1->isEnabled();
    s.abstellen = w.Abstellen1->isEnabled();
    s.lschen = w.Lschen1->isEnabled();
    s.berprfen = w.berprfen1->isEnabled();
    s.einstellungen = w.Einstellungen1->isEnabled();
    s.beenden = w.Beenden1->isEnabled();
    s.ausblenden = w.Ausblenden2->isEnabled();
    return s;
}

// Compares what the table names; what it leaves open must be unchanged.
void ExpectStates(const ControlStates& expected, const ControlStates& before,
                  const ControlStates& after, const std::string& what)
{
#define TIRILO_CHECK(field)                                                                        \
    EXPECT_EQ(after.field, expected.field ? expected.field : before.field) << what << ": " #field;
    TIRILO_CHECK(sb1Enabled)
    TIRILO_CHECK(sb1Down)
    TIRILO_CHECK(sb1Hint)
    TIRILO_CHECK(sb2Enabled)
    TIRILO_CHECK(sb2Glyph)
    TIRILO_CHECK(sb2Hint)
    TIRILO_CHECK(fieldsEnabled)
    TIRILO_CHECK(spinsEnabled)
    TIRILO_CHECK(label2)
    TIRILO_CHECK(einschalten)
    TIRILO_CHECK(abstellen)
    TIRILO_CHECK(lschen)
    TIRILO_CHECK(berprfen)
    TIRILO_CHECK(einstellungen)
    TIRILO_CHECK(beenden)
    TIRILO_CHECK(ausblenden)
#undef TIRILO_CHECK
}

TEST_F(WindowTest, ControlStatesAfterEveryOperation)
{
    const QString stop = QStringLiteral(" Abstellen "), arm = QStringLiteral(" Einschalten! "),
                  clear = QStringLiteral(" Eingabe löschen "),
                  toTray = QStringLiteral(" Zum Symbol minimieren ");
    const auto on = std::optional<bool>(true), off = std::optional<bool>(false);
    const std::optional<bool> keep;
    const std::optional<QString> keepText;
    const std::optional<std::string> keepGlyph;

    struct Column
    {
        const char* operation;
        std::function<void(WindowTest&, TUhrFormular&)> prepare, run;
        ControlStates expected;
    };
    auto firstEntry = [](WindowTest&, TUhrFormular& w) { w.EditMinDblClick(); };
    auto armed = [](WindowTest&, TUhrFormular& w) {
        w.EditMinDblClick();
        w.SpeedButton1->SetDown(true);
        w.SwitchOn();
    };
    const Column columns[] = {
        {"after creation",
         [](WindowTest&, TUhrFormular&) {},
         [](WindowTest&, TUhrFormular&) {},
         {off, off, QString(), off, std::string("clear"), QString(), on, on,
          QStringLiteral("um .. "), off, off, off, on, on, on, off}},
        {"SwitchOn",
         firstEntry,
         [](WindowTest&, TUhrFormular& w) {
             w.SpeedButton1->SetDown(true);
             w.SwitchOn();
         },
         {on, on, stop, on, std::string("tray"), toTray, off, off, keepText, off, on, off, off, off,
          off, on}},
        {"SwitchOff",
         armed,
         [](WindowTest&, TUhrFormular& w) { w.SwitchOff(); },
         {on, keep, arm, keep, std::string("clear"), clear, on, on, keepText, on, off, on, on, on,
          on, off}},
        {"ClearInput",
         firstEntry,
         [](WindowTest&, TUhrFormular& w) { w.ClearInput(); },
         {off, off, QString(), off, keepGlyph, QString(), on, on, QStringLiteral("um .. "), off,
          keep, off, keep, keep, keep, keep}},
        {"FireAlarm, a source on",
         armed,
         [](WindowTest&, TUhrFormular& w) { w.FireAlarm(); },
         {on, on, stop, off, keepGlyph, keepText, off, off, keepText, off, on, on, on, on, on,
          off}},
        {"FireAlarm, both off",
         armed,
         [](WindowTest&, TUhrFormular& w) {
             MutableSettings().SoundEnabled = false;
             MutableSettings().SpeakerEnabled = false;
             w.FireAlarm();
         },
         {off, off, keepText, on, std::string("clear"), clear, off, off, keepText, off, keep, on,
          on, on, on, off}},
        {"first entry",
         [](WindowTest&, TUhrFormular&) {},
         firstEntry,
         {on, keep, arm, on, std::string("clear"), clear, keep, keep, QStringLiteral("heute"), on,
          keep, on, keep, keep, keep, keep}},
    };
    for (const Column& c : columns) {
        at(10, 3, 27);
        MutableSettings().SoundEnabled = MutableSettings().SpeakerEnabled = true;
        TUhrFormular& w = create();
        c.prepare(*this, w);
        const ControlStates before = Read(w);
        c.run(*this, w);
        ExpectStates(c.expected, before, Read(w), c.operation);
    }
}

TEST_F(WindowTest, ASilentAlarmComesToTheFrontButRingsNothing)
{
    at(10, 3, 27);
    MutableSettings().SoundEnabled = MutableSettings().SpeakerEnabled = false;
    TUhrFormular& w = create();
    w.EditMinDblClick();
    w.Einschalten1->trigger();
    at(10, 11, 0);
    w.TimerTimer();
    EXPECT_FALSE(window->flags.Ringing);
    EXPECT_EQ(sounds.starts, (std::vector<std::pair<bool, bool>>{{false, false}}));
    EXPECT_TRUE(pointer.confined);
    EXPECT_EQ(pointer.moves.back(), CentreOnScreen(w.SpeedButton1));
    EXPECT_TRUE(w.FormCloseQuery());
    w.TimerTimer(); // fires once only
    EXPECT_EQ(sounds.starts.size(), 1u);
    w.SpeedButton2Click();
    EXPECT_FALSE(pointer.confined);
    EXPECT_EQ(Fields(w), "   ");
}

TEST_F(WindowTest, ClockBlinksStartingWithABlank)
{
    now = EncodeDate(2026, 12, 16) + MakeTime(7, 5, 9, 0);
    TUhrFormular& w = create();
    w.TimerTimer();
    EXPECT_EQ(w.TimeText->text(), QStringLiteral("07 05  "));
    w.TimerTimer();
    EXPECT_EQ(w.TimeText->text(), QStringLiteral("07:05  "));
    now = EncodeDate(2026, 12, 16) + 7.0 / 24 + 5.0 / 1440 + 59.9996 / 86400;
    w.TimerTimer();
    EXPECT_EQ(w.TimeText->text(), QStringLiteral("07 06  "));
}

TEST_F(WindowTest, CountdownShowsWholeMinutesLeftAndFillsTheTooltip)
{
    at(8, 0, 0);
    TUhrFormular& w = create();
    w.EditMinDblClick(); // any entry, then the alarm time of the case
    window->entry.AlarmTime = EncodeDate(2026, 12, 16) + MakeTime(10, 5, 0, 0);
    w.SpeedButton1->SetDown(true);
    w.SwitchOn();
    w.MinimiseToTray();
    EXPECT_EQ(tray.tip, QString()); // empty until the next tick

    struct Case
    {
        int h, m, s;
        const char* fields;
        const char* tip;
    };
    const Case cases[] = {
        {8, 0, 1, "10 05 02 04", "  noch  02 Std   04 Min  "},
        {10, 4, 30, "10 05 00 00", "  noch  00 Std   00 Min  "},
    };
    for (const Case& c : cases) {
        at(c.h, c.m, c.s);
        w.TimerTimer();
        EXPECT_EQ(Fields(w), c.fields);
        EXPECT_EQ(tray.tip.toStdString(), c.tip);
        EXPECT_EQ(tray.tip.size(), 25);
    }
    EXPECT_TRUE(sounds.starts.empty());
}

TEST_F(WindowTest, MidnightKeepsTomorrowAfterItPassed)
{
    at(23, 57, 10);
    TUhrFormular& w = create();
    w.EditStdDblClick();
    EXPECT_EQ(Fields(w), "00 05 00 08");
    EXPECT_EQ(w.Label2->text(), QStringLiteral("morgen"));
    w.SpeedButton1->SetDown(true);
    w.SwitchOn();
    EXPECT_EQ(planned(), "17.12.2026 00:05:10");
    now = EncodeDate(2026, 12, 17) + MakeTime(0, 1, 0, 0);
    w.TimerTimer();
    EXPECT_EQ(w.Label2->text(), QStringLiteral("morgen"));
    EXPECT_EQ(Fields(w), "00 05 00 04");
}

TEST_F(WindowTest, AnAlarmTimeThatPassedWhileWaitingFiresAtTheFirstTick)
{
    at(10, 3, 27);
    TUhrFormular& w = create();
    w.EditMinDblClick();
    at(10, 20, 0);
    w.Einschalten1->trigger();
    EXPECT_TRUE(sounds.starts.empty());
    w.TimerTimer();
    EXPECT_EQ(sounds.starts.size(), 1u);
    EXPECT_TRUE(window->flags.Ringing);
}

TEST_F(WindowTest, DisarmingEmptiesThePlannedAlarmAndTheMenuRaisesTheButton)
{
    at(10, 3, 27);
    TUhrFormular& w = create();
    w.EditMinDblClick();
    w.Einschalten1->trigger();
    EXPECT_TRUE(w.SpeedButton1->Down()); // armed from the menu too
    EXPECT_FALSE(w.FormCloseQuery());
    w.Abstellen1->trigger();
    EXPECT_FALSE(w.SpeedButton1->Down());
    EXPECT_EQ(planned(), "");
    EXPECT_TRUE(sounds.clicks.empty()); // menu commands make no sound
    EXPECT_TRUE(w.FormCloseQuery());
}

TEST_F(WindowTest, ClearingIsRefusedWhileArmedAndTheMenuLeavesThePointerHeld)
{
    at(10, 3, 27);
    TUhrFormular& w = create();
    w.EditMinDblClick();
    w.Einschalten1->trigger();
    w.Lschen1Click(); // the item is disabled; the handler refuses as well
    EXPECT_EQ(Fields(w), "10 10 00 07");

    at(10, 11, 0);
    w.TimerTimer();
    ASSERT_TRUE(window->flags.Ringing);
    w.Abstellen1->trigger(); // stop from the menu
    EXPECT_TRUE(sounds.StopRequested);
    EXPECT_TRUE(w.SpeedButton1->Down());
    EXPECT_TRUE(pointer.confined);
    sounds.End();
    EXPECT_TRUE(pointer.confined); // still held, resting on the clear button
    w.Lschen1->trigger();
    EXPECT_EQ(Fields(w), "   ");
    EXPECT_TRUE(pointer.confined); // clearing from the menu does not free it
}

TEST_F(WindowTest, AFailedWriteWhenArmingLeavesTheAlarmArmedAndSaysSo)
{
    at(10, 3, 27);
    TUhrFormular& w = create();
    w.EditMinDblClick();
    SetFileReplacer([](const std::string&, const std::string&) { return false; });
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].kind, "error");
    EXPECT_EQ(messages.boxes[0].text, "nach tirilo.ini kann nicht geschrieben werden");
    EXPECT_TRUE(w.SpeedButton1->Down());
    EXPECT_TRUE(w.SpeedButton1->isEnabled());
    at(10, 11, 0);
    w.TimerTimer();
    EXPECT_EQ(sounds.starts.size(), 1u); // the tick treats it as armed
}

// The machine is kept awake, and the program is set to start at the next
// login, exactly while an alarm is armed.
struct KeepAwakeCase
{
    const char* name;
    std::function<void(TUhrFormular&, TDateTime& now)> after; // what follows the arming
    bool awake;
};
void PrintTo(const KeepAwakeCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeepAwake : public WindowTest, public ::testing::WithParamInterface<KeepAwakeCase>
{
};

TEST_P(KeepAwake, WhileArmedOnly)
{
    at(10, 3, 27);
    TUhrFormular& w = create();
    w.EditMinDblClick();
    // Windows' autostart is a value of the Run key: windows_platform_tests.
#ifdef Q_OS_WIN
    constexpr bool entryFiles = false;
#else
    constexpr bool entryFiles = true;
#endif
    const auto placed = [] {
        return entryFiles && QFile::exists(QString::fromStdString(AutostartEntryPath()));
    };
    EXPECT_FALSE(inhibitor.held);
    EXPECT_FALSE(placed());
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(inhibitor.held);
    EXPECT_EQ(placed(), entryFiles);
    GetParam().after(w, now);
    EXPECT_EQ(inhibitor.held, GetParam().awake);
    EXPECT_EQ(placed(), entryFiles && GetParam().awake);
}

INSTANTIATE_TEST_SUITE_P(
    Armed, KeepAwake,
    ::testing::Values(KeepAwakeCase{"Counting",
                                    [](TUhrFormular& w, TDateTime& now) {
                                        now += MakeTime(0, 2, 0, 0);
                                        w.TimerTimer();
                                    },
                                    true},
                      KeepAwakeCase{"SwitchedOffByTheButton",
                                    [](TUhrFormular& w, TDateTime&) {
                                        QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
                                    },
                                    false},
                      KeepAwakeCase{"SwitchedOffFromTheMenu",
                                    [](TUhrFormular& w, TDateTime&) { w.Abstellen1->trigger(); },
                                    false},
                      KeepAwakeCase{"HiddenToTheTray",
                                    [](TUhrFormular& w, TDateTime&) {
                                        QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
                                    },
                                    true},
                      KeepAwakeCase{"Fired",
                                    [](TUhrFormular& w, TDateTime& now) {
                                        now += MakeTime(0, 8, 0, 0);
                                        w.TimerTimer();
                                    },
                                    false},
                      KeepAwakeCase{"FiredWithAllSoundsOff",
                                    [](TUhrFormular& w, TDateTime& now) {
                                        MutableSettings().SoundEnabled = false;
                                        MutableSettings().SpeakerEnabled = false;
                                        now += MakeTime(0, 8, 0, 0);
                                        w.TimerTimer();
                                    },
                                    false},
                      KeepAwakeCase{"ArmedAgainAfterSwitchingOff",
                                    [](TUhrFormular& w, TDateTime&) {
                                        QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
                                        w.Einschalten1->trigger();
                                    },
                                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, AnAlarmArmedDespiteAFailedWriteKeepsTheMachineAwake)
{
    at(10, 3, 27);
    TUhrFormular& w = create();
    w.EditMinDblClick();
    SetFileReplacer([](const std::string&, const std::string&) { return false; });
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(w.SpeedButton1->Down());
    EXPECT_TRUE(inhibitor.held);
}

TEST_F(WindowTest, AnAutostartEntryThatCannotBeWrittenIsReportedAndTheAlarmStaysArmed)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "an entry file of the desktop's autostart folder: Linux only";
#endif
    QFile blocker(config.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder belongs
    at(10, 3, 27);
    TUhrFormular& w = create();
    w.EditMinDblClick();
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].kind, "error");
    EXPECT_EQ(messages.boxes[0].text, "nach tirilo-wecker.desktop kann nicht geschrieben werden");
    EXPECT_EQ(planned(), "16.12.2026 10:10:27");
    EXPECT_TRUE(w.SpeedButton1->Down());
    EXPECT_TRUE(inhibitor.held);
    at(10, 11, 0);
    w.TimerTimer();
    EXPECT_EQ(sounds.starts.size(), 1u);
}

// The wall clock may jump while an alarm is armed (a manual change, a time
// server after a long sleep): the alarm fires at the first tick after its
// time, never before, and a jump back only lengthens the wait.
struct ClockJump
{
    const char* name;
    std::vector<double> minutesToAlarm; // the clock at each later tick, from the alarm time
    int firesAtTick;                    // -1: not at all
};
void PrintTo(const ClockJump& c, std::ostream* out)
{
    *out << c.name;
}

class ClockJumps : public WindowTest, public ::testing::WithParamInterface<ClockJump>
{
};

TEST_P(ClockJumps, FireAtTheFirstTickAfterTheAlarmTimeOnly)
{
    // Armed at 10:03:27 for 12:10:27.
    at(10, 3, 27);
    TUhrFormular& w = create();
    w.EditMinDblClick();
    w.EditStdDblClick();
    w.EditStdDblClick();
    w.Einschalten1->trigger();
    ASSERT_EQ(planned(), "16.12.2026 12:10:27");
    const auto& ticks = GetParam().minutesToAlarm;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        now = window->entry.AlarmTime + ticks[i] / (24.0 * 60.0);
        w.TimerTimer();
        const bool fired = !sounds.starts.empty();
        ASSERT_EQ(fired, int(i) >= GetParam().firesAtTick && GetParam().firesAtTick >= 0)
            << "tick " << i << " at " << ticks[i] << " min from the alarm time";
    }
}

INSTANTIATE_TEST_SUITE_P(WhileArmed, ClockJumps,
                         ::testing::Values(
                             // Two hours forward, then one back: still before the alarm.
                             ClockJump{
                                 "ForwardTwoHoursThenBackOne", {-126, -6, -66, -65, -0.1, 0.5}, 5},
                             // Back an hour first: the countdown grows, the alarm waits.
                             ClockJump{"BackOneHour", {-126, -186, -185, -0.1, 0.5}, 4},
                             // Forward past the alarm time: the very next tick fires.
                             ClockJump{"ForwardPastTheAlarm", {-126, -125, 120}, 2},
                             // Back to the day before: the date counts, not the time of day.
                             ClockJump{"BackToTheDayBefore", {-126, -1566, -1440.5}, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// At shutdown the sound run goes before the window: once let go, the run is
// reached no more, neither by the window's clicks nor by a late end report.
TEST_F(WindowTest, ASoundRunLetGoOfIsReachedNoMore)
{
    TUhrFormular& w = fired();
    ASSERT_TRUE(w.flags.Ringing);
    w.ReleaseSounds();
    sounds.End();
    EXPECT_TRUE(w.flags.Ringing) << "the end report of a run let go of";
    sounds.clicks.clear();
    w.SpeedButton1->click();
    EXPECT_TRUE(sounds.clicks.empty());
    EXPECT_FALSE(sounds.StopRequested);
}
