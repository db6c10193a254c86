// Saves a PNG of the whole X screen: screen_grab <path>. For looking at the program
// as a window manager shows it (frames and dialogs included).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: screen_grab <path.png>\n", stderr);
        return 2;
    }
    const QGuiApplication application(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fputs("screen_grab: no picture\n", stderr);
        return 1;
    }
    return 0;
}
