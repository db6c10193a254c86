#include "ReraziDevara/Snapshot/SnapshotOwnView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

// The unsuccessful endings are immediate: no quit handlers, nothing saved.
[[noreturn]] void endNow(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

// Opened by its bytes: Qt would take the name as text in the locale's encoding and
// save a name that is not valid there under another one. Returns why it failed, or
// none.
std::optional<QByteArray> savePng(const QPixmap& picture, const QByteArray& to) {
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return QByteArray(std::strerror(errno));
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString().toLocal8Bit();
    }
    if (!picture.save(&file, "PNG") || !file.flush())
        return file.errorString().toLocal8Bit();
    file.close();
    if (file.error() != QFileDevice::NoError)
        return file.errorString().toLocal8Bit();
    return std::nullopt;
}

// Counts the layout requests delivered while it exists.
class LayoutRequests : public QObject {
public:
    LayoutRequests() { QCoreApplication::instance()->installEventFilter(this); }
    int delivered() const { return m_delivered; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest)
            ++m_delivered;
        return false;
    }

private:
    int m_delivered = 0;
};

// The window's first frame comes from the event loop ahead of the layout requests
// that showing it posted, and a scroll area that then finds its content too tall
// posts more: each changes the layout after that frame and has the whole window
// painted again. Delivered now, with what they post in turn until none is left
// (bounded, in case two layouts keep answering each other), they make the first
// frame the final one.
void settleLayouts() {
    constexpr int maximumPasses = 8;
    for (int pass = 0; pass < maximumPasses; ++pass) {
        const LayoutRequests requests;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (requests.delivered() == 0)
            return;
    }
}

void capture(QWidget* window, const QByteArray& to) {
    const QPixmap picture = window && QGuiApplication::primaryScreen() ? window->grab() : QPixmap();
    if (picture.isNull()) {
        std::fputs("Snapshot failed\n", stderr);
        endNow(4);
    }
    if (const std::optional<QByteArray> failure = savePng(picture, to)) {
        // The name as given, by its bytes: the user recognises what they typed.
        std::fprintf(stderr, "无法保存截图 %s：%s\n", to.constData(), failure->constData());
        endNow(3);
    }
    std::fputs("Own-window snapshot saved\n", stdout);
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace

void snapshotOwnView(QWidget& window, const QByteArray& to) {
    // On screen, but behind the others, without the focus and out of the task
    // switcher: the picture must not disturb whoever works at this desktop.
    window.setWindowFlag(Qt::Tool);
    window.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    window.lower();
    settleLayouts();
    QTimer::singleShot(1000, [window = QPointer<QWidget>(&window), to] { capture(window, to); });
}
