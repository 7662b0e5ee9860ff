// The yardstick for the benchmarks: the least a Qt Widgets program does to
// put one window on the screen. Whatever tirilo costs beyond this is ours;
// what both cost is Qt's and the system's.
//
//   bench_bare_window          the window alone, idle
//   bench_bare_window --tick   with a timer that wakes it once a second and
//                              does nothing: what one wake-up a second costs
//                              a Qt program on this machine, the floor of a
//                              clock's waiting
//   bench_bare_window --text   with one label showing a time in the
//                              desktop's default face: what a plain Qt
//                              program pays to show any text (fontconfig's
//                              set-up, the font database, one face)

#include <QApplication>
#include <QLabel>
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
    const char* mode = argc > 1 ? argv[1] : "";
    const bool tick = std::strcmp(mode, "--tick") == 0;
    const bool text = std::strcmp(mode, "--text") == 0;
    window.setWindowTitle(tick   ? QStringLiteral("bare tick")
                          : text ? QStringLiteral("bare text")
                                 : QStringLiteral("bare"));
    QTimer timer;
    if (tick) {
        QObject::connect(&timer, &QTimer::timeout, &window, [] {});
        timer.start(1000);
    }
    if (text) {
        auto* label = new QLabel(QStringLiteral("07:05"), &window);
        label->setGeometry(10, 10, 193, 40);
    }
    window.show();
    // Runs until the benchmark ends it with a signal: the memory reading is
    // taken while it idles like a program in use.
    return app.exec();
}
