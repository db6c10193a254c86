#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;

// The window's title, the auto-refresh switch and the three global actions.
class HeaderBar : public QWidget {
    Q_OBJECT

public:
    HeaderBar(const QColor& accent, QWidget* parent = nullptr);

    void setState(bool busy, bool hasProfiles);
    // Reflects the model without announcing autoRefreshToggled.
    void setAutoRefresh(bool on);

    static bool refreshAllEnabled(bool busy, bool hasProfiles) { return !busy && hasProfiles; }

Q_SIGNALS:
    void autoRefreshToggled(bool on);
    void cancelClicked();
    void refreshAllClicked();
    void addClicked();

private:
    QCheckBox* m_autoRefresh;
    QPushButton* m_cancel;
    QPushButton* m_refreshAll;
    QPushButton* m_add;
};
