// The desktop tests click on the main window from outside, at points they
// read from tests/e2e/controls.txt. That table is the real layout: this test
// builds the window, writes where each control lies, and fails when the
// committed table says otherwise (TIRILO_WRITE_CONTROL_POINTS=1 writes the
// committed table anew).

#include "Fakes.h"

#include <QFile>
#include <QTest>
#include <QTextStream>

namespace {

// The controls the desktop tests may click on, by object name; a spin
// button's arrows as "SpinButtonN.up" and "SpinButtonN.down".
const char* const clickable[] = {
    "EditStd",        "EditMin",          "EditInStd",      "EditInMin",
    "SpeedButton1",   "SpeedButton2",     "SpinButton1.up", "SpinButton1.down",
    "SpinButton2.up", "SpinButton2.down", "TimeText",
};

QWidget* control(const TUhrFormular& w, const QString& name)
{
    const QString owner = name.section(QLatin1Char('.'), 0, 0);
    const QString part = name.section(QLatin1Char('.'), 1);
    auto* found = w.findChild<QWidget*>(owner);
    if (found && !part.isEmpty()) {
        found = found->findChild<QWidget*>(part);
    }
    return found;
}

// One line a control: its centre, then its first and last pixels, in the
// pixels of the client area below the menu bar. The window manager places
// the window, and the menu bar's height depends on the fonts of the screen,
// so the desktop tests count from the area's bottom left corner, which
// they find from the window's: the first line is the area itself.
QString tableOf(const TUhrFormular& w)
{
    QString text;
    QTextStream out(&text);
    out << "# Where the main window's controls lie, written from the real layout by\n"
           "# tests/ui/test_control_points.cpp and read by the desktop tests (lib.sh).\n"
           "# name centre-x centre-y left top right bottom, in pixels of the client\n"
           "# area below the menu bar (the first line), from its top left corner.\n";
    const auto line = [&out](const QString& name, const QRect& r) {
        out << name << ' ' << r.left() + r.width() / 2 << ' ' << r.top() + r.height() / 2 << ' '
            << r.left() << ' ' << r.top() << ' ' << r.right() << ' ' << r.bottom() << '\n';
    };
    QWidget* area = w.centralWidget();
    line(QStringLiteral("area"), QRect(QPoint(0, 0), area->size()));
    for (const char* name : clickable) {
        const QWidget* c = control(w, QString::fromLatin1(name));
        if (c == nullptr) {
            ADD_FAILURE() << "no control " << name;
            continue;
        }
        line(QString::fromLatin1(name), QRect(c->mapTo(area, QPoint(0, 0)), c->size()));
    }
    return text;
}

} // namespace

TEST_F(WindowTest, ControlPointsOfTheDesktopTestsAreTheLayout)
{
    TUhrFormular& w = create();
    // The spin buttons place their arrows when they are first laid out.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QString table = tableOf(w);

    const QString committed = QStringLiteral(TIRILO_CONTROL_POINTS);
    if (qEnvironmentVariableIntValue("TIRILO_WRITE_CONTROL_POINTS") == 1) {
        QFile file(committed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        file.write(table.toUtf8());
    }
    QFile file(committed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << committed.toStdString();
    EXPECT_EQ(QString::fromUtf8(file.readAll()).toStdString(), table.toStdString())
        << "the layout has moved its controls: with TIRILO_WRITE_CONTROL_POINTS=1 this test "
           "writes "
        << committed.toStdString() << " anew";
}
