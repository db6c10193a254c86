// main() of the credential tests: a QCoreApplication for QProcess, and the probe
// mode of StoreProbe.h.
#include "tests/credentials/StoreProbe.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <string_view>

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--probe") {
        QStringList arguments;
        for (int i = 2; i < argc; ++i)
            arguments << QString::fromUtf8(argv[i]);
        return runStoreProbe(arguments);
    }
    const QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
