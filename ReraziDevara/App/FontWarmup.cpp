#include "ReraziDevara/App/FontWarmup.h"

#include "ReraziDevara/App/LocaleDateTime.h"
#include "ReraziDevara/App/ViewStyle.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTimerEvent>
#include <QWidget>

#include <array>

FontWarmup::FontWarmup(const QWidget& root) {
    using ViewStyle::Text;
    QList<QFont> fonts{root.font()};
    for (const QWidget* widget : root.findChildren<QWidget*>())
        fonts.append(widget->font());
    for (const Text style : std::array{Text::title2, Text::headline, Text::body, Text::callout,
                                       Text::caption, Text::caption2}) {
        fonts.append(ViewStyle::font(style));
        fonts.append(ViewStyle::monospace(style));
    }
    // Latin, digits and one Chinese character: the font itself and its fallback for
    // Han, the lookups that cost; single glyphs are cheap to draw when first needed.
    QSet<QString> seen;
    for (const QFont& font : fonts) {
        if (!seen.contains(font.key())) {
            seen.insert(font.key());
            m_steps.append({Work::measure, font, QStringLiteral("0a%采")});
        }
    }
    // The sample's load and host line, the services' names and states show server
    // texts between directional isolates. No font has a glyph for an isolate, so its
    // first use in a font asks fontconfig about every fallback: once where it follows
    // Latin or begins the text, once where it follows Chinese.
    for (const QFont& font : {ViewStyle::font(Text::callout), ViewStyle::font(Text::caption),
                              ViewStyle::monospace(Text::callout)}) {
        m_steps.append({Work::measure, font, QStringLiteral("\u2068")});
        m_steps.append({Work::measure, font, QStringLiteral("采\u2068")});
    }
    // A first sample lays out and draws all its texts at once, each glyph shaped and
    // rendered for the first time: the cards' figures, titles and sizes, the uptime and
    // load, the host line with its date, the services' heading, names and states.
    // Drawn here a font and a few characters at a time, each step a fraction of a
    // millisecond.
    const QString digits = QStringLiteral("0123456789.%—");
    const QString sizes = QStringLiteral("0123456789. /KMGTB");
    const QString latin = QStringLiteral("abcdefghijklmnopqrstuvwxyz-_.@:");
    const QString capitals = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    m_steps.append({
        Step{Work::draw, ViewStyle::display(28, QFont::Medium), digits},
        Step{Work::draw, ViewStyle::font(Text::caption), QStringLiteral("CPU 使用率内存根分区")},
        Step{Work::draw, ViewStyle::font(Text::caption2), QStringLiteral("约1秒采样")},
        Step{Work::draw, ViewStyle::font(Text::caption2), sizes},
        Step{Work::draw, ViewStyle::font(Text::callout), digits + QStringLiteral(" 天小时负载,")},
        Step{Work::draw, ViewStyle::font(Text::caption), digits + QStringLiteral(" ·:/年月日")},
        Step{Work::draw, ViewStyle::font(Text::caption), QStringLiteral("采集于 Linux")},
        Step{Work::draw, ViewStyle::font(Text::caption), latin},
        Step{Work::draw, ViewStyle::font(Text::caption), QStringLiteral("运行正常已失败未")},
        Step{Work::draw, ViewStyle::font(Text::headline), QStringLiteral("服务状态")},
        Step{Work::draw, ViewStyle::monospace(Text::callout), latin},
        Step{Work::draw, ViewStyle::monospace(Text::callout), digits},
        Step{Work::draw, ViewStyle::monospace(Text::callout), capitals},
        Step{Work::formatDate, QFont(), QString()},
    });
    m_timer.start(0, this);
}

void FontWarmup::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (m_steps.isEmpty()) {
        m_timer.stop();
        return;
    }
    const Step step = m_steps.takeFirst();
    switch (step.work) {
    case Work::measure:
        QFontMetrics(step.font).boundingRect(step.text);
        break;
    case Work::draw: {
        // Glyphs are cached per font and pixel format; the window draws into an
        // opaque 32-bit image.
        const QFontMetrics metrics(step.font);
        QImage image(metrics.horizontalAdvance(step.text) + 1, metrics.height(),
                     QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setFont(step.font);
        painter.drawText(0, metrics.ascent(), step.text);
        break;
    }
    case Work::formatDate:
        mediumDateTimeText(QDateTime::currentDateTime());
        break;
    }
}
