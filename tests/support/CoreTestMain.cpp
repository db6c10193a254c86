// main() for non-GUI tests that run ssh with askpass; see TestMain.h.
#include "tests/support/TestMain.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    forwardAskpass(argc, argv, RERAZIDEVARA_BINARY);
    const QCoreApplication application(argc, argv);
    return runTests(argc, argv);
}
