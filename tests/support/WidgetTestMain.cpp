// main() for widget tests that run ssh with askpass; see TestMain.h. The test must
// link Qt6::Widgets.
#include "tests/support/TestMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    forwardAskpass(argc, argv, RERAZIDEVARA_BINARY);
    const QApplication application(argc, argv);
    return runTests(argc, argv);
}
