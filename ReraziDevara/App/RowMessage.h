#pragma once

#include <QHash>
#include <QLabel>
#include <QSize>
#include <QString>

// The message line of a sidebar row: a caption that wraps. Its measurements are kept
// per text, font and width for all rows together. A refresh sets every row's message
// twice, always to one of a few texts, and a word-wrapping label lays its text out
// four times to answer the layouts after each new text.
class RowMessage : public QLabel {
public:
    explicit RowMessage(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    struct Sizes {
        QSize hint;
        QSize minimum;
        QHash<int, int> heights;
    };
    Sizes& measured() const;
};
