#pragma once

#include "ReraziDevara/App/ServerRow.h"
#include "core/records/ServerProfile.h"
#include "core/records/ServerSnapshot.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QListWidget>
#include <QUuid>

#include <optional>

// The sidebar list: one row per profile in stored order, tagged with its id.
class ServerList : public QListWidget {
    Q_OBJECT

public:
    ServerList(const QColor& accent, QWidget* parent = nullptr);

    void setRows(const QList<ServerProfile>& profiles,
                 const QHash<QUuid, ServerSnapshot>& snapshots, const QHash<QUuid, QString>& errors,
                 const QHash<QUuid, QString>& messages);
    // The row of id shows its present message and dot; the profiles are those last set.
    void setRowState(const QUuid& id, const QHash<QUuid, ServerSnapshot>& snapshots,
                     const QHash<QUuid, QString>& errors, const QHash<QUuid, QString>& messages);
    // Reflects the model without announcing selectedIDChosen.
    void setSelectedID(const std::optional<QUuid>& id);

Q_SIGNALS:
    void selectedIDChosen(const std::optional<QUuid>& id);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ServerRow* row(int index) const;
    // What a row's change asks of its item: a new spoken text, a new height.
    void showRowChange(int index, ServerRow::Change change, bool rebuilt);
    void fitRowHeights();
    void fitRowHeight(int index);
    void announceSelection();

    QColor m_accent;
    // A row's background, unselected and selected.
    QList<QColor> m_rowBackgrounds;
    QList<QUuid> m_ids;
    // The rows' widgets in list order: itemWidget() looks each up through the model.
    QList<ServerRow*> m_rows;
    std::optional<QUuid> m_selected;
    bool m_reflecting = false;
};
