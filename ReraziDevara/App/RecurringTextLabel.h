#pragma once

#include "ReraziDevara/App/ViewStyle.h"

#include <QHash>
#include <QLabel>
#include <QSize>
#include <QString>

// A plain-text label for texts that come back again and again: a sidebar row's
// message. Its measurements are kept per text, font and wrapping for all such labels
// together. A refresh sets every row's message twice, always to one of a few texts; a
// label lays its text out three or four times to answer the layouts after each new
// text.
class RecurringTextLabel : public QLabel {
public:
    // In the given style, dimmed as secondary text; wrap: whether the text wraps.
    RecurringTextLabel(ViewStyle::Text style, bool wrap, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Sizes {
        QSize hint;
        QSize minimum;
        QHash<int, int> heights;
    };
    Sizes& measured() const;

    // The font's part of the key, which takes longer to spell than the rest.
    mutable QString m_fontKey;
};
