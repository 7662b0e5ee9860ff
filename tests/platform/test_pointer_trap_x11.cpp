// The pointer trap on a real X server: after the alarm fires, the pointer
// stays inside the window against ordinary motion and against warps by other
// programs, the window's own buttons still take clicks, and each release
// frees it.

#include "ui/Fakes.h"
#include "ui/WindowProbe.h"

#include <MausHandling.h>
#include <PointerTrap.h>

#include <QApplication>
#include <QCursor>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

namespace {

void xdotool(const QStringList& args)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(' ').toStdString();
}

// Another X client warping the pointer, as any program may.
void warpFromAnotherClient(int x, int y)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XWarpPointer(other, None, DefaultRootWindow(other), 0, 0, 0, 0, x, y);
    XSync(other, False);
    XCloseDisplay(other);
}

class PointerTrapX11 : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        realTrap = platform::MakePointerTrap();
        services.pointer = realTrap.get();
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        realTrap.reset();
    }

    // Arms an alarm, fires it, and returns the rectangle the pointer is held in.
    QRect fire(TUhrFormular& w)
    {
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.EditMinDblClick();
        w.Einschalten1->trigger();
        at(10, 30, 0);
        w.TimerTimer();
        // The window's rectangle, widened to take in the whole of the alarm
        // and the clear button.
        QPoint topLeft, bottomRight;
        FormRectOnScreen(*realTrap, &w, topLeft, bottomRight, -10, -60);
        QRect held(topLeft, bottomRight - QPoint(1, 1));
        for (const QWidget* button :
             {static_cast<QWidget*>(w.SpeedButton1), static_cast<QWidget*>(w.SpeedButton2)}) {
            held |= QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        }
        return held;
    }

    std::unique_ptr<platform::PointerTrap> realTrap;
};

TEST_F(PointerTrapX11, HoldsUntilTheStopClickAndKeepsTheButtonClickable)
{
    at(10, 3, 27);
    TUhrFormular& w = create();
    const QRect held = fire(w);
    ASSERT_TRUE(w.flags.Ringing);
    const QPoint onButton = CentreOnScreen(w.SpeedButton1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == onButton; }, 2000));

    struct Escape
    {
        const char* how;
        std::function<void()> move;
    };
    const Escape escapes[] = {
        {"relative motion",
         [] {
             xdotool({"mousemove_relative", "--", "600", "500"});
         }},
        {"absolute motion",
         [] {
             xdotool({"mousemove", "3", "3"});
         }},
        {"warp by another client", [] { warpFromAnotherClient(1000, 700); }},
    };
    for (const Escape& e : escapes) {
        e.move();
        QTest::qWait(50);
        EXPECT_TRUE(held.contains(QCursor::pos()))
            << e.how << ": pointer at " << QCursor::pos().x() << "," << QCursor::pos().y();
    }

    // The alarm button still takes the click that stops the alarm.
    xdotool({"mousemove", QString::number(onButton.x()), QString::number(onButton.y())});
    xdotool({"click", "1"});
    EXPECT_TRUE(QTest::qWaitFor([this] { return sounds.StopRequested; }, 3000));
    warpFromAnotherClient(3, 3);
    EXPECT_TRUE(QTest::qWaitFor([] { return QCursor::pos() == QPoint(3, 3); }, 2000));
}

TEST_F(PointerTrapX11, TheClearButtonFreesItAfterASilentAlarm)
{
    at(10, 3, 27);
    MutableSettings().SoundEnabled = MutableSettings().SpeakerEnabled = false;
    TUhrFormular& w = create();
    const QRect held = fire(w);
    ASSERT_FALSE(w.flags.Ringing);
    warpFromAnotherClient(1000, 700);
    QTest::qWait(50);
    EXPECT_TRUE(held.contains(QCursor::pos()));

    const QPoint onClear = CentreOnScreen(w.SpeedButton2);
    xdotool({"mousemove", QString::number(onClear.x()), QString::number(onClear.y())});
    xdotool({"click", "1"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.EditMin->text().isEmpty(); }, 3000));
    warpFromAnotherClient(3, 3);
    EXPECT_TRUE(QTest::qWaitFor([] { return QCursor::pos() == QPoint(3, 3); }, 2000));
}

TEST_F(PointerTrapX11, ReleasedAtTheEndOfTheProgram)
{
    at(10, 3, 27);
    TUhrFormular& w = create();
    const QRect held = fire(w);
    warpFromAnotherClient(1000, 700);
    QTest::qWait(50);
    EXPECT_TRUE(held.contains(QCursor::pos()));
    UnclipMouse(*services.pointer); // what the shutdown does first
    warpFromAnotherClient(3, 3);
    EXPECT_TRUE(QTest::qWaitFor([] { return QCursor::pos() == QPoint(3, 3); }, 2000));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
