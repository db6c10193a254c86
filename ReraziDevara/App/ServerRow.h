#pragma once

#include "core/records/ServerProfile.h"
#include "core/records/ServerSnapshot.h"

#include <QColor>
#include <QHash>
#include <QUuid>
#include <QWidget>

#include <optional>

class ElidedLabel;
class QLabel;
class StatusDot;

// One sidebar row: icon, title and state dot; address; the profile's message.
class ServerRow : public QWidget {
public:
    ServerRow(const QColor& accent, QWidget* parent = nullptr);

    // What new content changed: nothing, only what is drawn, or the message too, the
    // only line whose height depends on the row's width.
    enum class Change { none, drawn, message };
    // message: the profile's entry in the model's messages, if any.
    Change setContent(const ServerProfile& profile, const std::optional<QString>& message,
                      const QColor& dot);
    // The same for a row whose profile is known to be the one it shows.
    Change setState(const std::optional<QString>& message, const QColor& dot);

    // Title, address, the dot's state in words and the message: what a screen reader
    // says for the row.
    QString spokenText() const;
    // What the row is drawn on, selected and not: the icon and the dot stand out
    // from both.
    void setBackgrounds(const QList<QColor>& backgrounds);
    static QString stateWords(const QColor& dot);

    // Red with an error (errors win), green with a sample, gray otherwise.
    static QColor dotColor(const QUuid& id, const QHash<QUuid, QString>& errors,
                           const QHash<QUuid, ServerSnapshot>& snapshots);

private:
    ElidedLabel* m_title;
    StatusDot* m_dot;
    ElidedLabel* m_address;
    QLabel* m_message;
    QLabel* m_icon;
    QColor m_accent;
    // What the row shows now: the list hands every row the whole model at each change
    // of any one server, and most rows stay as they are.
    std::optional<ServerProfile> m_profile;
    std::optional<QString> m_shownMessage;
    QColor m_dotColor;
};
