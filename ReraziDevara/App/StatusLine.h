#pragma once

#include <QWidget>

class ElidedLabel;

// The status text, in the room the status bar gives it, ended with "…" where it does
// not fit. Its size never follows the text: a refresh changes the line once per server,
// and a label's new size would lay the whole window out again each time, and a long
// line would make the window wider than the screen.
class StatusLine : public QWidget {
public:
    explicit StatusLine(QWidget* parent = nullptr);

    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ElidedLabel* m_label;
};
