#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The model's status line, with a spinner while an operation runs.
class StatusBar : public QWidget {
public:
    explicit StatusBar(QWidget* parent = nullptr);

    void setBusy(bool busy);
    void setStatus(const QString& status);

private:
    QProgressBar* m_spinner;
    QLabel* m_status;
};
