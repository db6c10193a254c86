#include "ReraziDevara/App/RecurringTextLabel.h"

#include "ReraziDevara/App/ViewStyle.h"

#include <QEvent>

namespace {

// More than the messages and the errors of a cycle over 100 servers need; a run with many more
// different texts starts over rather than grows.
constexpr qsizetype keptTexts = 256;

} // namespace

RecurringTextLabel::RecurringTextLabel(ViewStyle::Text style, bool wrap, QWidget* parent)
    : QLabel(parent) {
    setFont(ViewStyle::font(style));
    setTextFormat(Qt::PlainText);
    setWordWrap(wrap);
    ViewStyle::setSecondary(*this);
}

QSize RecurringTextLabel::sizeHint() const {
    Sizes& sizes = measured();
    if (!sizes.hint.isValid())
        sizes.hint = QLabel::sizeHint();
    return sizes.hint;
}

QSize RecurringTextLabel::minimumSizeHint() const {
    Sizes& sizes = measured();
    if (!sizes.minimum.isValid())
        sizes.minimum = QLabel::minimumSizeHint();
    return sizes.minimum;
}

int RecurringTextLabel::heightForWidth(int width) const {
    Sizes& sizes = measured();
    const auto known = sizes.heights.constFind(width);
    if (known != sizes.heights.cend())
        return *known;
    const int height = QLabel::heightForWidth(width);
    sizes.heights.insert(width, height);
    return height;
}

void RecurringTextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        m_fontKey.clear();
}

// What a label's answers depend on besides its text: its font, the screen's
// resolution the font is measured at and whether it wraps; margins, indent and
// alignment are Qt's defaults for all of them.
RecurringTextLabel::Sizes& RecurringTextLabel::measured() const {
    static QHash<QString, Sizes> kept;
    if (m_fontKey.isEmpty())
        m_fontKey = font().key();
    const QString key =
        m_fontKey + u'\n' + QString::number(logicalDpiY()) + (wordWrap() ? u'w' : u'n') + text();
    if (kept.size() >= keptTexts && !kept.contains(key))
        kept.clear();
    return kept[key];
}
