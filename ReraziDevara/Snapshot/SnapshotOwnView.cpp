#include "ReraziDevara/Snapshot/SnapshotOwnView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// The unsuccessful endings are immediate: no quit handlers, nothing saved.
[[noreturn]] void endNow(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

void capture(QWidget* window, const QString& to) {
    const QPixmap picture = window && QGuiApplication::primaryScreen() ? window->grab() : QPixmap();
    if (picture.isNull()) {
        std::fputs("Snapshot failed\n", stderr);
        endNow(4);
    }
    if (!picture.save(to, "PNG"))
        endNow(3);
    std::fputs("Own-window snapshot saved\n", stdout);
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace

void snapshotOwnView(QWidget& window, const QString& to) {
    // On screen, but behind the others, without the focus and out of the task
    // switcher: the picture must not disturb whoever works at this desktop.
    window.setWindowFlag(Qt::Tool);
    window.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    window.lower();
    QTimer::singleShot(1000, [window = QPointer<QWidget>(&window), to] { capture(window, to); });
}
