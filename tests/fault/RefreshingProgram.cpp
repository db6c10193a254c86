// The program itself (entry, delegate, model, window), which presses "连接并刷新"
// once its window is up: the signal tests end it while that refresh runs. Started
// by ssh as the askpass wrapper's target too, where the entry answers as usual.
#include "ReraziDevara/App/ReraziDevaraEntry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

void pressRefreshOnceShown() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (const QWidget* window : QApplication::topLevelWidgets()) {
            auto* refresh = window->findChild<QAbstractButton*>(QStringLiteral("refreshSelected"));
            if (refresh && refresh->isVisible() && refresh->isEnabled()) {
                timer->stop();
                refresh->click();
                return;
            }
        }
    });
    timer->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(pressRefreshOnceShown)

int main(int argc, char** argv) {
    return ReraziDevaraEntry::main(argc, argv);
}
