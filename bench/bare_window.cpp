// The yardstick for the benchmarks: the least a Qt Widgets program does to
// put one window on the screen. Whatever tirilo costs beyond this is ours;
// what both cost is Qt's and the system's.
//
//   bench_bare_window          the window alone, idle
//   bench_bare_window --tick   with a timer that wakes it once a second and
//                              does nothing: what one wake-up a second costs
//                              a Qt program on this machine, the floor of a
//                              clock's waiting

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    // About the size of tirilo's main window, so the backing store and the
    // first paint cost the same.
    window.setFixedSize(213, 150);
    const bool tick = argc > 1 && std::strcmp(argv[1], "--tick") == 0;
    window.setWindowTitle(tick ? QStringLiteral("bare tick") : QStringLiteral("bare"));
    QTimer timer;
    if (tick) {
        QObject::connect(&timer, &QTimer::timeout, &window, [] {});
        timer.start(1000);
    }
    window.show();
    // Runs until the benchmark ends it with a signal: the memory reading is
    // taken while it idles like a program in use.
    return app.exec();
}
