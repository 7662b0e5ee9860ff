// The yardstick for the start-up benchmark: the least a Qt Widgets program
// does to put one window on the screen. Whatever tirilo costs beyond this is
// ours; what both cost is Qt's and the system's.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    // About the size of tirilo's main window, so the backing store and the
    // first paint cost the same.
    window.setFixedSize(213, 150);
    window.setWindowTitle(QStringLiteral("bare"));
    window.show();
    // Runs until the benchmark ends it with a signal: the memory reading is
    // taken while it idles like a program in use.
    return app.exec();
}
