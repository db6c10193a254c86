#include "ReraziDevara/App/ServerList.h"

#include "ReraziDevara/App/ServerRow.h"
#include "ReraziDevara/App/ViewStyle.h"

#include <QResizeEvent>
#include <QScopedValueRollback>

namespace {

std::optional<QString> messageOf(const QUuid& id, const QHash<QUuid, QString>& messages) {
    const auto found = messages.constFind(id);
    return found == messages.cend() ? std::nullopt : std::optional<QString>(*found);
}

} // namespace

ServerList::ServerList(const QColor& accent, QWidget* parent)
    : QListWidget(parent)
    , m_accent(accent) {
    setObjectName(QStringLiteral("serverList"));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A light wash of the accent keeps the row's dark texts readable when selected.
    QPalette colors = palette();
    colors.setColor(QPalette::Base, colors.color(QPalette::Window));
    QColor selection = accent;
    selection.setAlphaF(0.22f);
    colors.setColor(QPalette::Highlight, selection);
    setPalette(colors);
    m_rowBackgrounds = {colors.color(QPalette::Base),
                        ViewStyle::over(selection, colors.color(QPalette::Base))};
    setAccessibleName(QStringLiteral("服务器"));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QListWidget::itemSelectionChanged, this, &ServerList::announceSelection);
}

void ServerList::setRows(const QList<ServerProfile>& profiles,
                         const QHash<QUuid, ServerSnapshot>& snapshots,
                         const QHash<QUuid, QString>& errors,
                         const QHash<QUuid, QString>& messages) {
    QList<QUuid> ids;
    for (const ServerProfile& profile : profiles)
        ids.append(profile.id);
    const bool rebuilt = ids != m_ids;
    if (rebuilt) {
        const QScopedValueRollback reflecting(m_reflecting, true);
        clear();
        m_rows.clear();
        for (const QUuid& id : ids) {
            auto* item = new QListWidgetItem(this);
            item->setData(Qt::UserRole, id);
            auto* content = new ServerRow(m_accent, viewport());
            // Measured with the fonts it is drawn with, not the defaults of an
            // unpolished widget.
            content->ensurePolished();
            content->setBackgrounds(m_rowBackgrounds);
            setItemWidget(item, content);
            m_rows.append(content);
        }
        m_ids = ids;
        // An empty list has nothing to choose: Tab passes it by.
        setFocusPolicy(ids.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
        setSelectedID(m_selected);
    }
    // Only a row that changed is spoken anew, and only one whose message changed is
    // measured again.
    for (int index = 0; index < profiles.size(); ++index) {
        const ServerProfile& profile = profiles[index];
        showRowChange(index,
                      row(index)->setContent(profile, messageOf(profile.id, messages),
                                             ServerRow::dotColor(profile.id, errors, snapshots)),
                      rebuilt);
    }
}

void ServerList::setRowState(const QUuid& id, const QHash<QUuid, ServerSnapshot>& snapshots,
                             const QHash<QUuid, QString>& errors,
                             const QHash<QUuid, QString>& messages) {
    const qsizetype index = m_ids.indexOf(id);
    if (index < 0)
        return;
    const int at = static_cast<int>(index);
    showRowChange(
        at, row(at)->setState(messageOf(id, messages), ServerRow::dotColor(id, errors, snapshots)),
        false);
}

void ServerList::showRowChange(int index, ServerRow::Change change, bool rebuilt) {
    if (change == ServerRow::Change::none && !rebuilt)
        return;
    // A new dot colour changes what a screen reader says but not the height.
    const QString spoken = row(index)->spokenText();
    if (item(index)->data(Qt::AccessibleTextRole).toString() != spoken)
        item(index)->setData(Qt::AccessibleTextRole, spoken);
    if (change == ServerRow::Change::message || rebuilt)
        fitRowHeight(index);
}

void ServerList::setSelectedID(const std::optional<QUuid>& id) {
    const QScopedValueRollback reflecting(m_reflecting, true);
    m_selected = id;
    const qsizetype index = id ? m_ids.indexOf(*id) : -1;
    if (index < 0) {
        clearSelection();
        return;
    }
    if (currentRow() != index || !item(static_cast<int>(index))->isSelected())
        setCurrentRow(static_cast<int>(index));
}

// A list whose rows differ in height lays every row out again, and repaints every
// visible one, at any change of any item's data. The spoken text sets no size: for it,
// only the item is redrawn and screen readers are told, as for any change.
void ServerList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                             const QList<int>& roles) {
    if (roles == QList<int>{Qt::AccessibleTextRole}) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QListWidget::dataChanged(topLeft, bottomRight, roles);
}

// Rows measured before the window was first shown were measured unpolished.
void ServerList::showEvent(QShowEvent* event) {
    QListWidget::showEvent(event);
    fitRowHeights();
}

void ServerList::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    fitRowHeights();
}

ServerRow* ServerList::row(int index) const {
    return m_rows[index];
}

// The message line wraps, so a row's height follows the list's width.
void ServerList::fitRowHeights() {
    for (int index = 0; index < count(); ++index)
        fitRowHeight(index);
}

void ServerList::fitRowHeight(int index) {
    const int width = viewport()->width();
    const ServerRow* content = row(index);
    const QSize size(width, content->hasHeightForWidth() ? content->heightForWidth(width)
                                                         : content->sizeHint().height());
    if (item(index)->sizeHint() != size)
        item(index)->setSizeHint(size);
}

void ServerList::announceSelection() {
    if (m_reflecting)
        return;
    const QList<QListWidgetItem*> chosen = selectedItems();
    m_selected = chosen.isEmpty()
                     ? std::nullopt
                     : std::optional<QUuid>(chosen.first()->data(Qt::UserRole).toUuid());
    Q_EMIT selectedIDChosen(m_selected);
}
