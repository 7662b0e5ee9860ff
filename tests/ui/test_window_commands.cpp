// The window's plumbing: shortcut dispatch, the spin arrows' timing, the
// fields that take no typing, help, about box and close.

#include "Fakes.h"
#include "WindowProbe.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Which menu items ran while a shortcut was dispatched.
std::vector<std::string> triggeredBy(TUhrFormular& w, const QKeySequence& key)
{
    std::vector<std::string> fired;
    // Each connection is kept so it can be undone after dispatch; the lambdas hold `fired` by
    // reference, and a later trigger on the same window would otherwise write into this function's
    // finished stack frame.
    std::vector<QMetaObject::Connection> links;
    for (QAction* item : w.MenuItemsInOrder()) {
        links.push_back(QObject::connect(item, &QAction::triggered, [&fired, item] {
            // The caption is the text before the first tab, so "&Löschen\tCtrl+L" records
            // "&Löschen", the form the cases below expect.
            fired.push_back(item->text().section(QLatin1Char('\t'), 0, 0).toStdString());
        }));
    }
    w.DispatchShortcut(key);
    for (const auto& link : links) {
        QObject::disconnect(link);
    }
    return fired;
}

TEST_F(WindowTest, ShortcutGoesToTheFirstItemCarryingIt)
{
    // Each case sets the enabled state of three items before the key and lists, in firing order,
    // the captions that must run.
    struct Case
    {
        const char* what;
        QKeySequence key;
        bool einschaltenOn, abstellenOn, lschenOn;
        std::vector<std::string> fired;
    };
    // Both Einschalten and Abstellen carry Ctrl+A, and Einschalten comes first in menu order. The
    // first case therefore proves that a disabled first item swallows the key rather than passing
    // it to the enabled Abstellen.
    const QKeySequence ctrlA(Qt::CTRL | Qt::Key_A);
    const Case cases[] = {
        {"Ctrl+A with Einschalten off is swallowed", ctrlA, false, true, false, {}},
        {"Ctrl+A runs Einschalten", ctrlA, true, true, false, {"Einsch&alten"}},
        {"Ctrl+L while Löschen is off",
         QKeySequence(Qt::CTRL | Qt::Key_L),
         false,
         false,
         false,
         {}},
        {"Ctrl+L", QKeySequence(Qt::CTRL | Qt::Key_L), false, false, true, {"&Löschen"}},
        {"Ctrl+U", QKeySequence(Qt::CTRL | Qt::Key_U), false, false, false, {"&Überprüfen"}},
        {"F1", QKeySequence(Qt::Key_F1), false, false, false, {"&Inhalt"}},
        {"Ctrl+I while Ikonisieren is off",
         QKeySequence(Qt::CTRL | Qt::Key_I),
         false,
         false,
         false,
         {}},
        {"Ctrl+X is nobody's", QKeySequence(Qt::CTRL | Qt::Key_X), true, true, true, {}},
    };
    for (const Case& c : cases) {
        // A fresh window each time: the items run their real handlers.
        TUhrFormular& w = create();
        w.Einschalten1->setEnabled(c.einschaltenOn);
        w.Abstellen1->setEnabled(c.abstellenOn);
        w.Lschen1->setEnabled(c.lschenOn);
        // The lists are compared whole, so a second item firing for the same key also fails the
        // case.
        EXPECT_EQ(triggeredBy(w, c.key), c.fired) << c.what;
    }
}

TEST_F(WindowTest, RealKeysReachTheMenuEvenFromTheEditableField)
{
    TUhrFormular& w = create();
    w.show();
    // The window must be active for real key events to be matched against shortcuts. The ASSERT
    // stops the test rather than letting it check keys that never arrived.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // EditInMin is the one field that is not read-only, so it is the field most likely to keep a
    // key for itself.
    w.EditInMin->setFocus();
    // A failing help keeps the window on top, as HelpThatOpensSendsTheWindowBehindTheOthers shows.
    // Here only the number of calls is checked.
    help.succeeds = false;
    QTest::keyClick(w.EditInMin, Qt::Key_F1);
    // Exactly one call: F1 reached the Inhalt item from inside the field and was handled once.
    EXPECT_EQ(help.calls, 1);

    // Ctrl+A selects nothing in the field: it belongs to the disabled
    // Einschalten item and does nothing at all.
    w.EditInMin->setText(QStringLiteral("07"));
    QTest::keyClick(w.EditInMin, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(w.EditInMin->hasSelectedText());
}

// A key as the X server sends it: Delete and BackSpace carry a control
// character as their text.
void SendKey(QWidget* to, Qt::Key key, const QString& text)
{
    // sendEvent delivers synchronously, so the field's text can be checked on the very next line.
    // Press and release carry the same text.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

// `name` becomes the suffix of each instantiated test's name. `text` is the control character the
// key carries, or empty.
struct EditingKey
{
    const char* name;
    Qt::Key key;
    const char* text;
};

class EditingKeys : public WindowTest, public ::testing::WithParamInterface<EditingKey>
{
};

TEST_P(EditingKeys, ChangeOnlyTheEditableFieldAndItsNextGestureIsAFirstEntry)
{
    TUhrFormular& w = create();
    w.show();
    // fromLatin1 turns "\x7f" into U+007F and "\b" into U+0008. The empty string gives an event
    // with no text.
    const QString text = QString::fromLatin1(GetParam().text);
    for (TTimeEdit* edit : {w.EditStd, w.EditMin, w.EditInStd, w.EditInMin}) {
        // The cursor is set after "10" so that typed "12x" would append. The field must still read
        // "10" afterwards.
        edit->setText(QStringLiteral("10"));
        edit->setFocus();
        edit->setCursorPosition(2);
        QTest::keyClicks(edit, QStringLiteral("12x"));
        EXPECT_EQ(edit->text(), QStringLiteral("10"))
            << "typed into " << edit->objectName().toStdString();
        // Everything is selected so that a Delete or BackSpace the field accepts empties it
        // completely.
        edit->selectAll();
        SendKey(edit, GetParam().key, text);
        // Only EditInMin is expected to empty. The read-only fields keep "10".
        const QString expected = edit == w.EditInMin ? QString() : QStringLiteral("10");
        EXPECT_EQ(edit->text(), expected) << edit->objectName().toStdString();
    }
}

// Emptied by the key, the duration minutes take the next gesture as a first
// entry.
TEST_P(EditingKeys, MakeTheNextDurationGestureAFirstEntry)
{
    at(10, 3, 27);
    TUhrFormular& w = create();
    w.show();
    w.EditMinDblClick();
    w.EditMinDblClick();
    // The fields read alarm 10:20 and duration 00:17, consistent with 10:03 plus 17 minutes.
    EXPECT_EQ(Fields(w), "10 20 00 17");
    w.EditInMin->setFocus();
    w.EditInMin->selectAll();
    SendKey(w.EditInMin, GetParam().key, QString::fromLatin1(GetParam().text));
    w.SpinButton1UpClick();
    // After the key empties the duration, one up click starts from nothing and gives 10 minutes
    // (10:03 + 0:10 = 10:13), not a step on from 17.
    EXPECT_EQ(Fields(w), "10 13 00 10");
}

// The third value sends Delete with no text at all. The name lambda makes the names Delete,
// BackSpace and DeleteWithoutText, which must stay unique valid identifiers.
INSTANTIATE_TEST_SUITE_P(AsTheXServerSendsThem, EditingKeys,
                         ::testing::Values(EditingKey{"Delete", Qt::Key_Delete, "\x7f"},
                                           EditingKey{"BackSpace", Qt::Key_Backspace, "\b"},
                                           EditingKey{"DeleteWithoutText", Qt::Key_Delete, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, SpinArrowActsOnceOnReleaseAndRepeatsWhileHeld)
{
    TUhrFormular& w = create();
    w.show();
    QToolButton* up = w.SpinButton1->UpButton();
    // The spy counts every UpClick the spin button emits, whichever way it is caused.
    QSignalSpy ups(w.SpinButton1, &TSpinButton::UpClick);
    const QPoint centre = up->rect().center();

    QTest::mousePress(up, Qt::LeftButton, {}, centre);
    EXPECT_EQ(ups.count(), 0); // nothing on the press itself
    QTest::mouseRelease(up, Qt::LeftButton, {}, centre);
    EXPECT_EQ(ups.count(), 1);

    // Held: the first repetition comes after the delay, the next after the
    // interval, and the release over the arrow acts once more. The bounds
    // allow for coarse timers firing early and for the signal being seen a
    // little late.
    ups.clear();
    QElapsedTimer clock;
    clock.start();
    QTest::mousePress(up, Qt::LeftButton, {}, centre);
    // wait runs the event loop, so the repeat timer can fire, and returns on the first emission or
    // after 3 s.
    ASSERT_TRUE(ups.wait(3000));
    const qint64 first = clock.elapsed();
    // If the second emission already came during the first wait, the count is 2 and no second wait
    // is needed.
    ASSERT_TRUE(ups.count() >= 2 || ups.wait(3000));
    const qint64 second = clock.elapsed();
    EXPECT_GE(first, TSpinButton::RepeatDelayMs * 9 / 10);
    EXPECT_LT(second - first, TSpinButton::RepeatDelayMs * 9 / 10);
    EXPECT_GE(second - first, TSpinButton::RepeatIntervalMs * 3 / 4);
    const int beforeRelease = ups.count();
    QTest::mouseRelease(up, Qt::LeftButton, {}, centre);
    EXPECT_EQ(ups.count(), beforeRelease + 1);

    // Released after the pointer has left the arrow: no action on release.
    ups.clear();
    QTest::mousePress(up, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_EQ(ups.count(), 0);
    // The arrow's own repeat settings. If RepeatDelayMs and RepeatIntervalMs hold these values,
    // the bounds above are a first repeat after at least 360 ms and a gap from 75 up to under 360
    // ms.
    EXPECT_EQ(up->autoRepeatDelay(), 400);
    EXPECT_EQ(up->autoRepeatInterval(), 100);
    // NoFocus keeps a click on the arrow from taking focus away from the field.
    EXPECT_EQ(up->focusPolicy(), Qt::NoFocus);
}

TEST_F(WindowTest, AlarmButtonFlipsBeforeItsClickHandlerRuns)
{
    TUhrFormular& w = create();
    w.show();
    // The alarm button is disabled after creation, and a disabled button would ignore the clicks.
    w.SpeedButton1->setEnabled(true);
    std::vector<bool> downInHandler;
    QObject::connect(w.SpeedButton1, &QToolButton::clicked,
                     [&] { downInHandler.push_back(w.SpeedButton1->Down()); });
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    // The handler sees `true` after the first click and `false` after the second. So the down
    // state changes before any clicked listener runs.
    EXPECT_EQ(downInHandler, (std::vector<bool>{true, false}));
    // A right press does not flip it.
    QTest::mouseClick(w.SpeedButton1, Qt::RightButton);
    // After the two left clicks the button is up, and the right click leaves it up.
    EXPECT_FALSE(w.SpeedButton1->Down());
}

TEST_F(WindowTest, HelpThatOpensSendsTheWindowBehindTheOthers)
{
    for (const bool opens : {false, true}) {
        TUhrFormular& w = create();
        w.show();
        help.succeeds = opens;
        w.Inhalt1->trigger();
        // The stay-on-top flag is cleared only when help opens. Changing window flags hides a Qt
        // widget, so the visibility check shows the window was shown again.
        EXPECT_EQ(bool(w.windowFlags() & Qt::WindowStaysOnTopHint), !opens);
        EXPECT_TRUE(w.isVisible());
    }
}

TEST_F(WindowTest, AboutBoxHidesTheWindowWhileItIsShown)
{
    TUhrFormular& w = create();
    w.show();
    bool visibleMeanwhile = true;
    // The fake calls this hook while the box is on screen, which is the only moment the main
    // window's visibility is worth sampling.
    dialogs.whileShown = [&](QDialog& box) {
        visibleMeanwhile = w.isVisible();
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Tirilo ...  Info"));
    };
    w.Info1->trigger();
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{"AboutBox"});
    EXPECT_FALSE(visibleMeanwhile);
    // The window is visible again once the box has closed.
    EXPECT_TRUE(w.isVisible());
}

TEST_F(WindowTest, CloseIsRefusedSilentlyWhileTheAlarmButtonIsDown)
{
    TUhrFormular& w = create();
    w.show();
    QSignalSpy closed(&w, &TUhrFormular::Closed);
    w.SpeedButton1->setEnabled(true);
    // With the alarm button down, Beenden must neither close the window, nor emit Closed, nor show
    // a message.
    w.SpeedButton1->SetDown(true);
    w.Beenden1->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(messages.boxes.empty());

    w.SpeedButton1->SetDown(false);
    // The same item closes once the button is up again, emitting Closed exactly once.
    w.Beenden1->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(closed.count(), 1);
}

} // namespace
