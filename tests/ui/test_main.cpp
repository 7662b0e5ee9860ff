#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Windows builds carry only the windows platform: real windows there.
#ifndef Q_OS_WIN
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
