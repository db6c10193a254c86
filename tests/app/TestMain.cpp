#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Widgets are drawn without a display; set before the application reads it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
