// The tray icon of an armed alarm and the settings dialog.

#include "Fakes.h"
#include "WindowProbe.h"

#include <einstellungen.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace {

// Fixture for the tray tests; armed() yields a shown window with an alarm switched on at a fixed
// clock time, so the tests can compare the fields and the tray tip against exact numbers.
class TrayTest : public WindowTest
{
protected:
    TUhrFormular& armed()
    {
        // Emptying the stored alarm first keeps create() from taking over an entry left by an
        // earlier test, which would change the fields and the countdown.
        WritePlannedAlarm(""); // no alarm of an earlier round to take over
        at(10, 3, 27);
        TUhrFormular& w = create();
        w.show();
        w.EditMinDblClick();
        w.Einschalten1->trigger();
        return w;
    }
};

TEST_F(TrayTest, EachWayOfHidingLeavesOneIconWhoseTipCountsDown)
{
    struct Way
    {
        const char* name;
        std::function<void(TUhrFormular&)> hide;
    };
    const Way ways[] = {
        {"second button",
         [](TUhrFormular& w) { QTest::mouseClick(w.SpeedButton2, Qt::LeftButton); }},
        {"menu", [](TUhrFormular& w) { w.Ausblenden2->trigger(); }},
        {"right press on the alarm button",
         [](TUhrFormular& w) { QTest::mousePress(w.SpeedButton1, Qt::RightButton); }},
    };
    for (const Way& way : ways) {
        // A fresh recorder each round, so adds counts only the icon added by this way of hiding.
        tray = RecordingTray{};
        TUhrFormular& w = armed();
        // Armed at 10:03:27 after the minute field's double-click, the fields must read hours,
        // minutes and the time left as "10 10 00 07" before hiding is tried.
        ASSERT_EQ(Fields(w), "10 10 00 07") << way.name;
        way.hide(w);
        EXPECT_FALSE(w.isVisible()) << way.name;
        EXPECT_TRUE(tray.shown) << way.name;
        EXPECT_EQ(tray.adds, 1) << way.name;
        // Hiding sets no tip; only the next tick writes the countdown.
        EXPECT_EQ(tray.tip, QString()) << way.name;
        // At 10:04:00, six minutes remain before 10:10, so the tick writes "06 Min".
        at(10, 4, 0);
        w.TimerTimer();
        EXPECT_EQ(tray.tip, QStringLiteral("  noch  00 Std   06 Min  ")) << way.name;
    }
}

TEST_F(TrayTest, ALeftReleaseTogglesTheWindowAndNothingElseDoes)
{
    TUhrFormular& w = armed();
    w.MinimiseToTray();
    // MinimiseToTray must have installed the event handler, or the calls below would call an empty
    // function.
    ASSERT_TRUE(tray.onEvent);
    // An event other than a left release leaves the hidden window hidden.
    tray.onEvent(TrayEvent::Other);
    EXPECT_FALSE(w.isVisible());
    tray.onEvent(TrayEvent::LeftButtonUp);
    EXPECT_TRUE(w.isVisible());
    tray.onEvent(TrayEvent::LeftButtonUp);
    EXPECT_FALSE(w.isVisible());
    // Minimising again replaces the icon: never more than one.
    tray.onEvent(TrayEvent::LeftButtonUp);
    w.MinimiseToTray();
    EXPECT_EQ(tray.adds, 2);
    EXPECT_TRUE(tray.shown);
}

TEST_F(TrayTest, FiringOrDisarmingRemovesTheIconAndBringsTheWindowBack)
{
    // Both rounds start minimised; firing moves the clock past the alarm, disarming first shows
    // the window with a left release and then uses the menu.
    for (const bool fire : {true, false}) {
        TUhrFormular& w = armed();
        w.MinimiseToTray();
        if (fire) {
            // 10:11:00 lies after the 10:10 alarm, so this tick fires it.
            at(10, 11, 0);
            w.TimerTimer();
        } else {
            tray.onEvent(TrayEvent::LeftButtonUp);
            w.Abstellen1->trigger();
        }
        EXPECT_FALSE(tray.shown);
        EXPECT_TRUE(w.isVisible());
    }
}

TEST_F(TrayTest, WhatDoesNotHideTheWindow)
{
    TUhrFormular& w = armed();
    // None of these right presses of the alarm button hides the armed window: with Control held,
    // with the left button also down, or with the third flag set.
    const ShiftState modifiers[] = {{Qt::RightButton, Qt::ControlModifier, false},
                                    {Qt::RightButton | Qt::LeftButton, Qt::NoModifier, false},
                                    {Qt::RightButton, Qt::NoModifier, true}};
    for (const ShiftState& s : modifiers) {
        w.SpeedButton1MouseDown(Qt::RightButton, s);
        EXPECT_TRUE(w.isVisible());
    }
    w.Abstellen1->trigger(); // disarmed: the alarm button is up
    // Hiding while disarmed adds no icon, and a right press then also leaves the window visible.
    w.Ausblenden2Click();
    w.SpeedButton1MouseDown(Qt::RightButton, {Qt::RightButton, Qt::NoModifier, false});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(tray.adds, 0);
    // The second button clears now, with its click, and frees the pointer.
    w.SpeedButton2Click();
    EXPECT_EQ(Fields(w), "   ");
    EXPECT_EQ(sounds.clicks.size(), 1u);
    EXPECT_EQ(pointer.releases, 1);
}

TEST_F(TrayTest, WithoutANotificationAreaTheWindowGoesToTheTaskbar)
{
    // With no notification area the window is minimised instead, and no icon is ever added.
    tray.available = false;
    TUhrFormular& w = armed();
    w.MinimiseToTray();
    EXPECT_EQ(tray.adds, 0);
    EXPECT_TRUE(w.isMinimized());
    at(10, 11, 0);
    w.TimerTimer();
    EXPECT_FALSE(w.isMinimized()); // the alarm brings it back
}

// Fixture for the settings dialog; shown holds the dialog that open() last saw.
class SettingsDialog : public WindowTest
{
protected:
    // Opens the dialog; inside it, change() sets what the user sets.
    TForm2* shown = nullptr;
    void open(TUhrFormular& w, const std::function<void(TForm2&)>& change)
    {
        // The hook runs while the dialog is shown, inside the trigger below, so capturing w and
        // change by reference is sound; a failing ASSERT_NE leaves only this lambda.
        dialogs.whileShown = [&](QDialog& d) {
            shown = dynamic_cast<TForm2*>(&d);
            ASSERT_NE(shown, nullptr);
            EXPECT_FALSE(w.isVisible());
            change(*shown);
        };
        w.Einstellungen1->trigger();
    }
};

// Preset counts are shown on opening, edits made inside are stored after closing, and the spin
// boxes hold to 1..255: stepping up at 255 and down at 1 changes nothing.
TEST_F(SettingsDialog, ShowsAndStoresTheFourSettings)
{
    MutableSettings().SoundLoops = 4;
    MutableSettings().SpeakerLoops = 7;
    MutableSettings().SoundEnabled = true;
    MutableSettings().SpeakerEnabled = false;
    TUhrFormular& w = create();
    w.show();
    open(w, [](TForm2& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral(" Einstellungen"));
        EXPECT_TRUE(d.CheckBox1->isEnabled());
        EXPECT_TRUE(d.CheckBox1->isChecked());
        EXPECT_FALSE(d.CheckBox2->isChecked());
        EXPECT_EQ(d.SpinEdit1->value(), 4);
        EXPECT_EQ(d.SpinEdit2->value(), 7);
        EXPECT_EQ(d.SpinEdit1->minimum(), 1);
        EXPECT_EQ(d.SpinEdit2->maximum(), 255);
        EXPECT_EQ(d.CheckBox1->text(), QStringLiteral("Trommel"));
        EXPECT_EQ(d.CheckBox2->text(), QStringLiteral("Piepser"));
        EXPECT_EQ(d.SpinEdit1->toolTip(), QStringLiteral(" Anzahl der Trommelwirbel "));
        EXPECT_EQ(d.SpinEdit2->toolTip(), QStringLiteral("Anzahl der a-moll-Akkorde "));
        d.CheckBox2->setChecked(true);
        d.SpinEdit2->setValue(255);
        d.SpinEdit2->stepUp(); // stays at the top
        d.SpinEdit1->setValue(1);
        d.SpinEdit1->stepDown();
    });
    EXPECT_EQ(MutableSettings().SpeakerLoops, 255);
    EXPECT_TRUE(MutableSettings().SpeakerEnabled);
    EXPECT_EQ(MutableSettings().SoundLoops, 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tirilo ..."));
    EXPECT_TRUE(messages.boxes.empty());
    // The planned-alarm file stays empty until the program ends.
    EXPECT_EQ(ReadPlannedAlarm(), ""); // nothing reaches the file before the end
}

// With no audio output the drum-roll box and count are disabled; the count shows 10 although 2 is
// stored, and setting 99 there leaves the stored 2 alone.
TEST_F(SettingsDialog, WithoutAnAudioOutputTheDrumRollCannotBeChanged)
{
    MutableSettings().SoundCardPresent = false;
    MutableSettings().SoundEnabled = false;
    MutableSettings().SoundLoops = 2;
    TUhrFormular& w = create();
    open(w, [](TForm2& d) {
        EXPECT_FALSE(d.CheckBox1->isEnabled());
        EXPECT_FALSE(d.CheckBox1->isChecked());
        EXPECT_FALSE(d.SpinEdit1->isEnabled());
        EXPECT_EQ(d.SpinEdit1->value(), 10);
        d.SpinEdit1->setValue(99);
    });
    EXPECT_FALSE(MutableSettings().SoundEnabled);
    EXPECT_EQ(MutableSettings().SoundLoops, 2);
}

// Switching both off gives one message box and the title "Mirilo ..."; switching the beeper on
// again restores "Tirilo ..." with no second box.
TEST_F(SettingsDialog, BothOffSaysSoAndRenamesTheWindow)
{
    TUhrFormular& w = create();
    open(w, [](TForm2& d) {
        d.CheckBox1->setChecked(false);
        d.CheckBox2->setChecked(false);
    });
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, "Alle akustischen Warnungen sind ausgeschaltet!");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Mirilo ..."));
    open(w, [](TForm2& d) { d.CheckBox2->setChecked(true); });
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tirilo ..."));
    EXPECT_EQ(messages.boxes.size(), 1u);
}

// A plain test without the window fixture: typing a digit leaves the count at its initial 3, Up
// raises it to 4, and Return finishes the dialog exactly once.
TEST(SettingsForm, EnterClosesItAndTheCountsTakeNoTyping)
{
    TForm2 d(nullptr);
    d.show();
    d.SpinEdit2->setFocus();
    QTest::keyClicks(d.SpinEdit2, QStringLiteral("9"));
    EXPECT_EQ(d.SpinEdit2->value(), 3);
    QTest::keyClick(d.SpinEdit2, Qt::Key_Up);
    EXPECT_EQ(d.SpinEdit2->value(), 4);
    QSignalSpy done(&d, &QDialog::finished);
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_EQ(done.count(), 1);
}

} // namespace
