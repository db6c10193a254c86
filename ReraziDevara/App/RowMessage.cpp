#include "ReraziDevara/App/RowMessage.h"

#include "ReraziDevara/App/ViewStyle.h"

namespace {

// More than the messages of a cycle and the errors' texts need; a run with many
// different texts starts over rather than grows.
constexpr qsizetype keptTexts = 256;

} // namespace

RowMessage::RowMessage(QWidget* parent)
    : QLabel(parent) {
    setFont(ViewStyle::font(ViewStyle::Text::caption));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    ViewStyle::setSecondary(*this);
}

QSize RowMessage::sizeHint() const {
    Sizes& sizes = measured();
    if (!sizes.hint.isValid())
        sizes.hint = QLabel::sizeHint();
    return sizes.hint;
}

QSize RowMessage::minimumSizeHint() const {
    Sizes& sizes = measured();
    if (!sizes.minimum.isValid())
        sizes.minimum = QLabel::minimumSizeHint();
    return sizes.minimum;
}

int RowMessage::heightForWidth(int width) const {
    Sizes& sizes = measured();
    const auto known = sizes.heights.constFind(width);
    if (known != sizes.heights.cend())
        return *known;
    const int height = QLabel::heightForWidth(width);
    sizes.heights.insert(width, height);
    return height;
}

// What a label's answers depend on besides its text: its font, the screen's
// resolution the font is measured at, and its margins, the same for every row.
RowMessage::Sizes& RowMessage::measured() const {
    static QHash<QString, Sizes> kept;
    const QString key = font().key() + u'\n' + QString::number(logicalDpiY()) + u'\n' + text();
    if (kept.size() >= keptTexts && !kept.contains(key))
        kept.clear();
    return kept[key];
}
