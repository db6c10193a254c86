#pragma once

#include "core/records/ServerSnapshot.h"

#include <QColor>
#include <QWidget>

#include <optional>

class MetricCard;
class ElidedLabel;
class QLabel;
class WrappingText;
class ServicesBox;

// The latest sample of the selected server, or a placeholder before the first one.
class SampleSection : public QWidget {
public:
    SampleSection(const QColor& accent, QWidget* parent = nullptr);

    void setSnapshot(const std::optional<ServerSnapshot>& snapshot);

    // A size in KiB as 1024-based byte-count text.
    static QString sizeText(double kib);

private:
    void showSample(const ServerSnapshot& snapshot);

    QWidget* m_placeholder;
    QWidget* m_sample;
    MetricCard* m_cpu;
    MetricCard* m_memory;
    MetricCard* m_disk;
    QLabel* m_uptime;
    ElidedLabel* m_load;
    WrappingText* m_host;
    ServicesBox* m_services;
};
