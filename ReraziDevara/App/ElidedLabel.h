#pragma once

#include "ReraziDevara/App/ViewStyle.h"

#include <QLabel>
#include <QStaticText>

// A one-line label that ends a text too long for it with "…" instead of cutting a
// glyph at its edge; the whole text is its tooltip.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    // For a text beside controls: as wide as its whole text where there is room,
    // giving way where there is not, in the given style (dimmed when secondary).
    static ElidedLabel* beside(ViewStyle::Text style, QWidget* parent, bool secondary = false);

    void setFullText(const QString& text);
    // The text as drawn at the present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void prepareShown() const;

    // The last text drawn, cut for the width it was cut for and laid out: shaping a
    // text is most of what drawing it costs, and a label is repainted far more often
    // than its text or width change.
    mutable QStaticText m_shown;
    mutable QString m_shownFrom;
    mutable int m_shownWidth = -1;
};
