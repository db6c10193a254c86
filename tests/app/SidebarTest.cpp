#include "ReraziDevara/App/ElidedLabel.h"
#include "ReraziDevara/App/ServerList.h"
#include "ReraziDevara/App/StatusDot.h"
#include "ReraziDevara/App/ViewStyle.h"
#include "ViewFinder.h"

#include <QApplication>
#include <QTest>

namespace {

ServerProfile profile(const QString& name, const QString& host) {
    ServerProfile result;
    result.name = name;
    result.host = host;
    return result;
}

class SidebarTest : public testing::Test {
protected:
    SidebarTest() {
        list.resize(260, 600);
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    void show(const QList<ServerProfile>& profiles) {
        list.setRows(profiles, {}, {}, {});
        // Rows replaced by others go only once deferred deletions run.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    ServerList list{ViewStyle::defaultAccent()};
};

TEST_F(SidebarTest, LongNamesAndAddressesEndInAnEllipsisAndShowWholeInTheTooltip) {
    const ServerProfile server =
        profile(QStringLiteral("生产环境数据库主节点（华东二区，勿动）备用名称很长很长"),
                QStringLiteral("very-long-host-name.internal.example-datacenter.org"));
    show({server});
    for (const char* name : {"rowTitle", "rowAddress"}) {
        auto* label = child<ElidedLabel>(list, name);
        const QString whole =
            QLatin1String(name) == QLatin1String("rowTitle") ? server.title() : server.address();
        EXPECT_EQ(label->text(), whole) << name;
        EXPECT_EQ(label->toolTip(), whole) << name;
        const QString shown = label->shownText();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << name << ": " << shown.toStdString();
        EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << name;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
        EXPECT_LE(label->mapTo(&list, QPoint(label->width(), 0)).x(), list.viewport()->width());
    }
    // The state dot stays inside the row.
    const auto* dot = child<StatusDot>(list, "rowDot");
    EXPECT_LE(dot->mapTo(&list, QPoint(dot->width(), 0)).x(), list.viewport()->width());

    show({profile(QStringLiteral("web"), QStringLiteral("10.0.0.1"))});
    EXPECT_EQ(child<ElidedLabel>(list, "rowTitle")->shownText(), QStringLiteral("web"));
}

} // namespace
