#pragma once

#include "ReraziDevara/App/RoundedPanel.h"
#include "core/records/ServerSnapshot.h"

#include <QColor>
#include <QList>

#include <optional>

class QLabel;
class QVBoxLayout;

// "服务状态": one row per unit of the sample, or a hint when none is configured.
class ServicesBox : public RoundedPanel {
public:
    explicit ServicesBox(QWidget* parent = nullptr);

    void setServices(const QList<ServiceState>& services);

    // Green when healthy, red when exactly "failed", gray otherwise.
    static QColor dotColor(const ServiceState& service);
    // The dot's colour in words, for screen readers.
    static QString stateWords(const ServiceState& service);

private:
    QWidget* makeRow(const ServiceState& service);

    QLabel* m_hint;
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
    // What the rows show and the palette they were made in: each sample of the shown
    // server sets its services again, most often the same ones.
    std::optional<QList<ServiceState>> m_shown;
    qint64 m_shownPalette = 0;
};
