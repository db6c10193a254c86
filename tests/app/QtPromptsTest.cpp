#include "ReraziDevara/App/QtPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

const OstrelPrompts::Alert fingerprint{QStringLiteral("首次连接：核验服务器指纹"),
                                       QStringLiteral("root@host:22\n\nSHA256:abc"),
                                       {QStringLiteral("取消"), QStringLiteral("确认并信任")}};

// Answers the alert once it is up, from inside its own event loop.
int answer(const std::function<void(QMessageBox&)>& respond) {
    QTimer::singleShot(0, [respond] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        respond(*box);
    });
    QtPrompts prompts;
    return prompts.alert(fingerprint);
}

QList<QPushButton*> buttonsLeftToRight(QMessageBox& box) {
    QList<QPushButton*> buttons;
    for (QAbstractButton* button : box.buttons())
        buttons.append(qobject_cast<QPushButton*>(button));
    std::sort(buttons.begin(), buttons.end(),
              [](const QPushButton* a, const QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

TEST(QtPromptsTest, AlertKeepsTheButtonOrderAndTheFirstIsTheDefault) {
    const int chosen = answer([](QMessageBox& box) {
        EXPECT_EQ(box.text(), fingerprint.message);
        EXPECT_EQ(box.informativeText(), fingerprint.informative);
        const QList<QPushButton*> buttons = buttonsLeftToRight(box);
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("取消"));
        EXPECT_EQ(buttons[1]->text(), QStringLiteral("确认并信任"));
        EXPECT_EQ(box.defaultButton(), buttons[0]);
        buttons[1]->click();
    });
    EXPECT_EQ(chosen, 1);
}

TEST(QtPromptsTest, EscapeChoosesNoButton) {
    EXPECT_EQ(answer([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }), -1);
    EXPECT_EQ(answer([](QMessageBox& box) { box.close(); }), -1);
}

TEST(QtPromptsTest, ReturnChoosesTheDefault) {
    EXPECT_EQ(answer([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }), 0);
}

} // namespace
