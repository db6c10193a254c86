#include "ReraziDevara/App/WrappingText.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QMimeData>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <memory>

WrappingText::WrappingText(ViewStyle::Text style, QWidget* parent)
    : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    document()->setDocumentMargin(0);
    // Each paragraph runs in the window's direction. Left to Qt, a paragraph takes
    // the direction of its first strong letter, skipping no isolate: a hostname in
    // Hebrew would turn the whole host line around.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(layoutDirection());
    document()->setDefaultTextOption(option);
    m_measured.documentLayout()->setPaintDevice(document()->documentLayout()->paintDevice());
    m_measured.setDocumentMargin(0);
    m_measured.setDefaultTextOption(option);
    setFont(ViewStyle::font(style));
    // Drawn on whatever is behind it, like a label.
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingText::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    setPlainText(text);
    m_measured.setPlainText(text);
    forgetHeights();
}

int WrappingText::heightForWidth(int width) const {
    if (m_heights[0].first == width)
        return m_heights[0].second;
    if (m_heights[1].first != width) {
        m_measured.setTextWidth(std::max(width, 1));
        m_heights[1] = {width, static_cast<int>(std::ceil(m_measured.size().height()))};
    }
    // The latest answer first: it is the one asked for next.
    std::swap(m_heights[0], m_heights[1]);
    return m_heights[0].second;
}

QSize WrappingText::sizeHint() const {
    // As wide as the text, up to about eighty characters, as a wrapping label asks.
    const int ideal = static_cast<int>(std::ceil(document()->idealWidth()));
    const int width = std::clamp(ideal, 1, 80 * fontMetrics().averageCharWidth());
    return {width, heightForWidth(width)};
}

QSize WrappingText::minimumSizeHint() const {
    return {4 * fontMetrics().averageCharWidth(), fontMetrics().lineSpacing()};
}

void WrappingText::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The shown document has just taken the widget's new font.
        m_measured.setDefaultFont(document()->defaultFont());
        forgetHeights();
    }
}

QMimeData* WrappingText::createMimeDataFromSelection() const {
    auto copy = std::make_unique<QMimeData>();
    QString copied = textCursor().selectedText();
    copied.remove(QChar(0x2068)).remove(QChar(0x2069));
    // A selection spanning lines holds paragraph separators, not line feeds.
    copied.replace(QChar::ParagraphSeparator, u'\n');
    copy->setText(copied);
    return copy.release();
}

void WrappingText::forgetHeights() {
    m_heights.fill({-1, 0});
    updateGeometry();
}
