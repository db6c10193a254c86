#pragma once

#include <QWidget>

class BusyIndicator;
class StatusLine;

// The model's status line, with a spinner while an operation runs.
class StatusBar : public QWidget {
public:
    explicit StatusBar(QWidget* parent = nullptr);

    void setBusy(bool busy);
    void setStatus(const QString& status);

private:
    BusyIndicator* m_spinner;
    StatusLine* m_status;
};
