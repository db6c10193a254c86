#include "ReraziDevara/App/ServerRow.h"

#include "ReraziDevara/App/ElidedLabel.h"
#include "ReraziDevara/App/StatusDot.h"
#include "ReraziDevara/App/SymbolIcon.h"
#include "ReraziDevara/App/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using ViewStyle::Text;

ServerRow::ServerRow(const QColor& accent, QWidget* parent)
    : QWidget(parent)
    , m_title(new ElidedLabel(this))
    , m_dot(new StatusDot(6, this))
    , m_address(new ElidedLabel(this))
    , m_message(ViewStyle::label(QString(), Text::caption, this, true)) {
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_dot->setObjectName(QStringLiteral("rowDot"));
    m_address->setObjectName(QStringLiteral("rowAddress"));
    m_message->setObjectName(QStringLiteral("rowMessage"));
    m_title->setFont(ViewStyle::font(Text::headline));
    m_address->setFont(ViewStyle::monospace(Text::caption2));
    ViewStyle::setSecondary(*m_address);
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

bool ServerRow::setContent(const ServerProfile& profile, const std::optional<QString>& message,
                           const QColor& dot) {
    if (profile == m_profile && message == m_shownMessage && dot == m_dotColor)
        return false;
    m_profile = profile;
    m_shownMessage = message;
    m_dotColor = dot;
    m_title->setFullText(profile.title());
    m_address->setFullText(profile.address());
    m_dot->setColor(dot);
    const QString shown = message.value_or(QStringLiteral("尚未连接"));
    if (shown == m_message->text())
        return false;
    m_message->setText(shown);
    return true;
}

QColor ServerRow::dotColor(const QUuid& id, const QHash<QUuid, QString>& errors,
                           const QHash<QUuid, ServerSnapshot>& snapshots) {
    if (errors.contains(id))
        return ViewStyle::red();
    if (snapshots.contains(id))
        return ViewStyle::green();
    return ViewStyle::gray();
}
