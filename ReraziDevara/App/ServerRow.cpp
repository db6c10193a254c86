#include "ReraziDevara/App/ServerRow.h"

#include "ReraziDevara/App/StatusDot.h"
#include "ReraziDevara/App/SymbolIcon.h"
#include "ReraziDevara/App/ViewStyle.h"
#include "core/records/ServerProfile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using ViewStyle::Text;

ServerRow::ServerRow(const QColor& accent, QWidget* parent)
    : QWidget(parent)
    , m_title(ViewStyle::label(QString(), Text::headline, this))
    , m_dot(new StatusDot(6, this))
    , m_address(ViewStyle::label(QString(), Text::caption2, this, true))
    , m_message(ViewStyle::label(QString(), Text::caption, this, true)) {
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_dot->setObjectName(QStringLiteral("rowDot"));
    m_address->setObjectName(QStringLiteral("rowAddress"));
    m_message->setObjectName(QStringLiteral("rowMessage"));
    // One line each: long titles and addresses are cut at the row's edge.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_address->setFont(ViewStyle::monospace(Text::caption2));
    m_message->setWordWrap(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(symbolIcon(QStringLiteral("server.rack"), accent).pixmap(16, 16));

    auto* first = new QHBoxLayout;
    first->addWidget(icon);
    first->addWidget(m_title, 1);
    first->addWidget(m_dot);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(8, 9, 8, 9);
    layout->addLayout(first);
    layout->addWidget(m_address);
    layout->addWidget(m_message);
}

void ServerRow::setContent(const ServerProfile& profile, const std::optional<QString>& message,
                           const QColor& dot) {
    m_title->setText(profile.title());
    m_address->setText(profile.address());
    m_message->setText(message.value_or(QStringLiteral("尚未连接")));
    m_dot->setColor(dot);
}

QColor ServerRow::dotColor(const QUuid& id, const QHash<QUuid, QString>& errors,
                           const QHash<QUuid, ServerSnapshot>& snapshots) {
    if (errors.contains(id))
        return ViewStyle::red();
    if (snapshots.contains(id))
        return ViewStyle::green();
    return ViewStyle::gray();
}
