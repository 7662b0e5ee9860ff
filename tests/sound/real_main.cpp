#include <QGuiApplication>

#include <gtest/gtest.h>

// The feedback sounds and the synthesised tones need a running application
// and its event loop; a window system they do not need.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
