#include "ReraziDevara/App/FontWarmup.h"

#include "ReraziDevara/App/ViewStyle.h"

#include <QFontMetrics>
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
            m_samples.append({font, QStringLiteral("0a%采")});
        }
    }
    // The sample's load and host line, the services' names and states show server
    // texts between directional isolates. No font has a glyph for an isolate, so its
    // first use in a font asks fontconfig about every fallback: once where it follows
    // Latin or begins the text, once where it follows Chinese.
    for (const QFont& font : {ViewStyle::font(Text::callout), ViewStyle::font(Text::caption),
                              ViewStyle::monospace(Text::callout)}) {
        m_samples.append({font, QStringLiteral("\u2068")});
        m_samples.append({font, QStringLiteral("采\u2068")});
    }
    m_timer.start(0, this);
}

void FontWarmup::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (m_samples.isEmpty()) {
        m_timer.stop();
        return;
    }
    const auto [font, text] = m_samples.takeFirst();
    QFontMetrics(font).boundingRect(text);
}
