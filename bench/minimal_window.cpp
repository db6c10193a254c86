// The smallest Qt Widgets program that does what snapshot mode does: one window of
// the main window's size, shown, and 1.0 s later grabbed to the PNG named by its
// argument. The start-up benchmark's baseline.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: minimal_window <png>\n", stderr);
        return 2;
    }
    const QString to = QString::fromLocal8Bit(argv[1]);
    QWidget window;
    window.resize(1100, 780);
    window.show();
    QTimer::singleShot(1000, [&] {
        if (!window.grab().save(to, "PNG"))
            QCoreApplication::exit(3);
        else
            QCoreApplication::quit();
    });
    return QApplication::exec();
}
