// The pointer trap on Qt's own Wayland platform, where no client may move
// the pointer: the trap says so once when it is made and then asks nothing
// of the compositor that it would refuse (Qt complains at every refused
// move).

#include <PointerTrap.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStringList>
#include <QWindow>

namespace {

QStringList messages;

void record(QtMsgType, const QMessageLogContext&, const QString& text)
{
    messages << text;
}

TEST(WaylandPointerTrap, SaysOnceThatItCannotMoveThePointerAndNeverTries)
{
    ASSERT_TRUE(QGuiApplication::platformName().startsWith(QLatin1String("wayland")));
    QWindow window;
    window.resize(200, 100);
    window.show();
    const QtMessageHandler before = qInstallMessageHandler(record);
    const std::unique_ptr<platform::PointerTrap> trap = platform::MakePointerTrap();
    for (int i = 0; i < 5; ++i) {
        trap->MoveTo(QPoint(10 + i, 20));
        trap->Confine(QRect(0, 0, 100, 100), &window);
        trap->Release();
    }
    qInstallMessageHandler(before);
    ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.front().contains(QStringLiteral("Mauszeiger")))
        << messages.front().toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
