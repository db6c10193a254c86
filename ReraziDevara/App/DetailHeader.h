#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QPushButton;
struct ServerProfile;

// The selected server's title and address with "编辑" and "连接并刷新".
class DetailHeader : public QWidget {
    Q_OBJECT

public:
    DetailHeader(const QColor& accent, QWidget* parent = nullptr);

    void setProfile(const ServerProfile& profile);
    void setBusy(bool busy);

Q_SIGNALS:
    void editClicked();
    void refreshClicked();

private:
    QLabel* m_title;
    QLabel* m_address;
    QPushButton* m_edit;
    QPushButton* m_refresh;
};
