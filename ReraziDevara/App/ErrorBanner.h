#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class WrappingText;

// The window-wide error under the header; present only while there is one.
class ErrorBanner : public QWidget {
    Q_OBJECT

public:
    explicit ErrorBanner(QWidget* parent = nullptr);

    void setError(const std::optional<QString>& error);

Q_SIGNALS:
    void dismissClicked();

private:
    WrappingText* m_text;
};
