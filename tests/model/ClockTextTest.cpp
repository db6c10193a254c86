// The time after "本轮刷新完成 · ": hours, minutes and seconds in the locale's style,
// never a date or a time zone.
#include "ReraziDevara/Model/ClockText.h"

#include <gtest/gtest.h>

namespace {

struct ClockCase {
    const char* locale;
    QString expected;
};

class ClockTextTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockTextTest, ShowsSecondsWithoutTimeZone) {
    EXPECT_EQ(standardTimeText(QTime(13, 4, 5), QLocale(QString::fromLatin1(GetParam().locale))),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Locales, ClockTextTest,
                         ::testing::Values(ClockCase{"C", QStringLiteral("13:04:05")},
                                           ClockCase{"en_US", QStringLiteral("1:04:05 PM")},
                                           ClockCase{"zh_CN", QStringLiteral("13:04:05")},
                                           ClockCase{"ja_JP", QStringLiteral("13時04分05秒")},
                                           ClockCase{"ko_KR", QStringLiteral("오후 1시 4분 5초")}),
                         [](const auto& info) { return std::string(info.param.locale); });

} // namespace
