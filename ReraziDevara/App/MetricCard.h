#pragma once

#include "ReraziDevara/App/RoundedPanel.h"

#include <QColor>
#include <QString>

#include <optional>

class QLabel;
class QProgressBar;

// One percentage with its bar: CPU, memory or root partition.
class MetricCard : public RoundedPanel {
public:
    MetricCard(const QColor& accent, QWidget* parent = nullptr);

    // value: a percentage 0-100, absent when the server did not report it.
    void setMetric(const QString& title, std::optional<double> value, const QString& detail);

    // "—" when absent, else one decimal and "%".
    static QString valueText(std::optional<double> value);
    // Strictly above 90, judged on the unrounded value.
    static bool alarming(std::optional<double> value) { return value && *value > 90; }

private:
    QColor m_accent;
    QLabel* m_title;
    QLabel* m_value;
    QProgressBar* m_bar;
    QLabel* m_detail;
};
