// Time entry: the first entry of every gesture, a step, a refusal with its
// error sound, and the right-press rule.

#include "Fakes.h"
#include "WindowProbe.h"

#include <QLabel>
#include <QTest>

namespace {

using Gesture = void (*)(TUhrFormular&);

// Right button, no modifier, not the second press of a double-click: the only ShiftState under
// which a right press acts.
const ShiftState RightAlone{Qt::RightButton, Qt::NoModifier, false};

// A gesture and the four fields it must leave: alarm hour and minute, then duration hours and
// minutes, as Fields formats them.
struct GestureCase
{
    const char* name;
    Gesture gesture;
    const char* first;  // the fields after a gesture on the empty entry
    const char* second; // after the same gesture once more
};

class Gestures : public WindowTest, public ::testing::WithParamInterface<GestureCase>
{
};

TEST_P(Gestures, FirstEntryThenAStep)
{
    at(10, 3, 27, 500); // MutableSettings().MaxHours 11: earliest 10:04, latest 21:03
    TUhrFormular& w = create();
    const GestureCase& c = GetParam();
    // On the empty entry the first gesture picks a starting value, for example 10:10, seven
    // minutes from the base of 10:03.
    c.gesture(w);
    EXPECT_EQ(Fields(w), c.first);
    EXPECT_EQ(w.Label2->text(), QStringLiteral("heute"));
    EXPECT_TRUE(w.SpeedButton1->isEnabled());
    // Once an entry exists, none of the four fields shows its hint.
    for (const QWidget* field : {w.EditStd, w.EditMin, w.EditInStd, w.EditInMin}) {
        EXPECT_FALSE(ShowsHint(field));
    }
    // The same gesture again steps from the first entry. For example, EditStdDblClick moves 10:10
    // to 11:10 and the duration from 00 07 to 01 07.
    c.gesture(w);
    EXPECT_EQ(Fields(w), c.second);
    EXPECT_TRUE(sounds.errors.empty());
    // Both rows always agree.
    const Entry& e = w.entry;
    // The duration must stay equal to the span from the base to the alarm, within 1e-9 of a day.
    EXPECT_NEAR(e.Duration, TimeDiff(e.BaseTime, e.AlarmTime), 1e-9);
}

// A right press steps down, so the second right press on any field lands on the earliest time,
// 10:04, a duration of one minute. EditInStdRight starts at 10:08 (+5 minutes); the duration
// double-clicks start at 10:13 (+10).
INSTANTIATE_TEST_SUITE_P(
    AllGestures, Gestures,
    ::testing::Values(
        GestureCase{"EditStdDblClick", [](TUhrFormular& w) { w.EditStdDblClick(); }, "10 10 00 07",
                    "11 10 01 07"},
        GestureCase{"EditStdRight",
                    [](TUhrFormular& w) { w.EditStdMouseDown(Qt::RightButton, RightAlone); },
                    "10 10 00 07", "10 04 00 01"},
        GestureCase{"EditMinDblClick", [](TUhrFormular& w) { w.EditMinDblClick(); }, "10 10 00 07",
                    "10 20 00 17"},
        GestureCase{"EditMinRight",
                    [](TUhrFormular& w) { w.EditMinMouseDown(Qt::RightButton, RightAlone); },
                    "10 10 00 07", "10 04 00 01"},
        GestureCase{"SpinButton2Up", [](TUhrFormular& w) { w.SpinButton2UpClick(); }, "10 10 00 07",
                    "10 11 00 08"},
        GestureCase{"SpinButton2Down", [](TUhrFormular& w) { w.SpinButton2DownClick(); },
                    "10 10 00 07", "10 09 00 06"},
        GestureCase{"EditInStdDblClick", [](TUhrFormular& w) { w.EditInStdDblClick(); },
                    "10 13 00 10", "11 13 01 10"},
        GestureCase{"EditInStdRight",
                    [](TUhrFormular& w) { w.EditInStdMouseDown(Qt::RightButton, RightAlone); },
                    "10 08 00 05", "10 04 00 01"},
        GestureCase{"EditInMinDblClick", [](TUhrFormular& w) { w.EditInMinDblClick(); },
                    "10 13 00 10", "10 23 00 20"},
        GestureCase{"EditInMinRight",
                    [](TUhrFormular& w) { w.EditInMinMouseDown(Qt::RightButton, RightAlone); },
                    "10 13 00 10", "10 04 00 01"},
        GestureCase{"SpinButton1Up", [](TUhrFormular& w) { w.SpinButton1UpClick(); }, "10 13 00 10",
                    "10 14 00 11"},
        GestureCase{"SpinButton1Down", [](TUhrFormular& w) { w.SpinButton1DownClick(); },
                    "10 13 00 10", "10 12 00 09"}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry already at a limit and a gesture that would pass it.
struct RefusalCase
{
    const char* name;
    // The entry before the gesture: an alarm time "hh:mm" of 16.12., or a
    // duration "+hh:mm" from now.
    const char* entry;
    Gesture gesture;
    const char* shown; // the clamped or kept entry, shown again
};

class Refusals : public WindowTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(Refusals, AnswerWithTheErrorSoundAndShowTheClampedEntry)
{
    const RefusalCase& c = GetParam();
    // Each case runs with and without a sound card; exactly one error sound is requested, and its
    // flag matches the device.
    for (const bool device : {true, false}) {
        at(10, 3, 27, 500);
        MutableSettings().SoundCardPresent = device;
        sounds.errors.clear();
        TUhrFormular& w = create();
        // The double-click only makes an entry exist; its times are overwritten below.
        w.EditMinDblClick(); // make the entry
        const std::string entry = c.entry;
        // "+hh:mm" is read at offsets 1 and 4, "hh:mm" at 0 and 3; for example, "+11:00" gives h
        // 11 and m 0.
        const bool duration = entry[0] == '+';
        const auto h = static_cast<std::uint16_t>(std::stoi(entry.substr(duration ? 1 : 0, 2)));
        const auto m = static_cast<std::uint16_t>(std::stoi(entry.substr(duration ? 4 : 3, 2)));
        Entry& e = w.entry;
        // The base is the current minute, 10:03, so "+11:00" yields the alarm 21:03 and "21:03"
        // yields a duration of 11:00.
        e.BaseTime = MinuteFloor(now, 0);
        if (duration) {
            e.Duration = MakeTime(h, m, 0, 0);
            e.AlarmTime = TimeAdd(e.BaseTime, e.Duration);
        } else {
            e.AlarmTime = EncodeDate(2026, 12, 16) + MakeTime(h, m, 0, 0);
            e.Duration = TimeDiff(e.BaseTime, e.AlarmTime);
        }
        c.gesture(w);
        EXPECT_EQ(Fields(w), c.shown) << c.name;
        EXPECT_EQ(sounds.errors, std::vector<bool>{device}) << c.name;
    }
}

// HourUpBeyondLatest starts at 21:10, past the latest 21:03; the refused step shows the entry
// clamped back to 21:03, 11 00.
INSTANTIATE_TEST_SUITE_P(
    AtTheLimits, Refusals,
    ::testing::Values(
        RefusalCase{"HourUpBeyondLatest", "21:10", [](TUhrFormular& w) { w.EditStdDblClick(); },
                    "21 03 11 00"},
        RefusalCase{"TenUpAtLatest", "21:03", [](TUhrFormular& w) { w.EditMinDblClick(); },
                    "21 03 11 00"},
        RefusalCase{"HourDownAtEarliest", "10:04",
                    [](TUhrFormular& w) { w.EditStdMouseDown(Qt::RightButton, RightAlone); },
                    "10 04 00 01"},
        RefusalCase{"MinuteIncAtTheTop", "21:02", [](TUhrFormular& w) { w.SpinButton2UpClick(); },
                    "21 02 10 59"},
        RefusalCase{"MinuteDecAtTheBottom", "10:05",
                    [](TUhrFormular& w) { w.SpinButton2DownClick(); }, "10 05 00 02"},
        RefusalCase{"DurationHourUpAtLongest", "+11:00",
                    [](TUhrFormular& w) { w.EditInStdDblClick(); }, "21 03 11 00"},
        RefusalCase{"DurationDecAtOneMinute", "+00:01",
                    [](TUhrFormular& w) { w.SpinButton1DownClick(); }, "10 04 00 01"},
        RefusalCase{"DurationDownAtOneMinute", "+00:01",
                    [](TUhrFormular& w) { w.EditInMinMouseDown(Qt::RightButton, RightAlone); },
                    "10 04 00 01"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, RightPressActsOnlyAsTheRightButtonAlone)
{
    struct Case
    {
        const char* what;
        ShiftState shift;
        bool acts;
    };
    const Case cases[] = {
        {"right alone", {Qt::RightButton, Qt::NoModifier, false}, true},
        {"with Ctrl", {Qt::RightButton, Qt::ControlModifier, false}, false},
        {"with Shift", {Qt::RightButton, Qt::ShiftModifier, false}, false},
        {"with Alt", {Qt::RightButton, Qt::AltModifier, false}, false},
        {"with the left button", {Qt::RightButton | Qt::LeftButton, Qt::NoModifier, false}, false},
        {"second press of a double-click", {Qt::RightButton, Qt::NoModifier, true}, false},
        {"left button", {Qt::LeftButton, Qt::NoModifier, false}, false},
    };
    // Each case gets a fresh window. Only the first case fills the empty entry (10:08, duration 00
    // 05); the others leave it empty as "   ", and none of them makes an error sound.
    for (const Case& c : cases) {
        at(10, 3, 27);
        TUhrFormular& w = create();
        w.EditInStdMouseDown(Qt::RightButton, c.shift);
        EXPECT_EQ(Fields(w), c.acts ? "10 08 00 05" : "   ") << c.what;
        EXPECT_TRUE(sounds.errors.empty()) << c.what;
    }
}

TEST_F(WindowTest, RealMouseEventsReachTheGestures)
{
    at(10, 3, 27);
    TUhrFormular& w = create();
    w.show();
    // Real Qt events through QTest: a press and a release, a double-click, a click on the spin's
    // up arrow, and a Ctrl right press that must change nothing.
    QTest::mousePress(w.EditInStd, Qt::RightButton);
    QTest::mouseRelease(w.EditInStd, Qt::RightButton);
    EXPECT_EQ(Fields(w), "10 08 00 05");
    QTest::mouseDClick(w.EditInMin, Qt::LeftButton);
    EXPECT_EQ(Fields(w), "10 13 00 10");
    // Minute up on the alarm spin moves 10:13 to 10:14 and the duration from 00 10 to 00 11.
    QTest::mouseClick(w.SpinButton2->UpButton(), Qt::LeftButton);
    EXPECT_EQ(Fields(w), "10 14 00 11");
    QTest::mousePress(w.EditMin, Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(Fields(w), "10 14 00 11");
}

TEST_F(WindowTest, AClearedDurationFieldMakesTheNextDurationGestureAFirstEntry)
{
    at(10, 3, 27);
    TUhrFormular& w = create();
    w.EditMinDblClick();
    w.EditMinDblClick();
    EXPECT_EQ(Fields(w), "10 20 00 17");
    // Emptying the duration-minute field makes the next duration gesture start anew from the base,
    // giving 10:13 and 00 10 rather than stepping from 10:20.
    w.EditInMin->clear(); // Delete in the one editable field
    w.SpinButton1UpClick();
    EXPECT_EQ(Fields(w), "10 13 00 10");
}

} // namespace
