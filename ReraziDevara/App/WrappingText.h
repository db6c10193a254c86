#pragma once

#include "ReraziDevara/App/ViewStyle.h"

#include <QTextDocument>
#include <QTextEdit>

#include <array>
#include <utility>

// Plain text the user can select and copy, wrapped to the width it is given; a word
// wider than that breaks where it must (a label breaks only between words, so one
// long word sets its minimum width and pushes its neighbours out of the window).
// Its height follows its width. Copied text leaves out the directional isolates
// placed around server texts.
class WrappingText : public QTextEdit {
public:
    WrappingText(ViewStyle::Text style, QWidget* parent);

    void setText(const QString& text);
    QString text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void forgetHeights();

    QString m_text;
    // A copy of the text laid out at the widths the layouts ask about, so that the
    // shown document keeps the layout of the width it is drawn at.
    mutable QTextDocument m_measured;
    // Layouts ask in turn for the width of the size hint and the width they give;
    // each answer not kept here lays out the whole text.
    mutable std::array<std::pair<int, int>, 2> m_heights{{{-1, 0}, {-1, 0}}};
};
