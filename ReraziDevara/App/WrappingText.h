#pragma once

#include "ReraziDevara/App/ViewStyle.h"

#include <QTextEdit>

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
    // Layout asks again and again for the same width; each answer lays out the text.
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
};
