#include "ReraziDevara/App/OstrelView.h"

#include "ReraziDevara/App/DetailFooter.h"
#include "ReraziDevara/App/DetailHeader.h"
#include "ReraziDevara/App/DetailPane.h"
#include "ReraziDevara/App/EmptyState.h"
#include "ReraziDevara/App/ErrorBanner.h"
#include "ReraziDevara/App/ErrorBox.h"
#include "ReraziDevara/App/FocusRing.h"
#include "ReraziDevara/App/HeaderBar.h"
#include "ReraziDevara/App/LogSection.h"
#include "ReraziDevara/App/ProfileEditor.h"
#include "ReraziDevara/App/SampleSection.h"
#include "ReraziDevara/App/ServerList.h"
#include "ReraziDevara/App/ShortcutKeys.h"
#include "ReraziDevara/App/StatusBar.h"
#include "ReraziDevara/Model/OstrelModel.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using ViewStyle::Text;

namespace {

QWidget* makeSidebar(ServerList* list, QWidget* parent) {
    auto* sidebar = new QWidget(parent);
    sidebar->setMinimumWidth(230);
    sidebar->setMaximumWidth(330);
    auto* note = ViewStyle::label(QStringLiteral("通过系统 SSH 只读采集\n无需安装远程代理"),
                                  Text::caption, sidebar, true);
    note->setAlignment(Qt::AlignCenter);
    note->setContentsMargins(14, 14, 14, 14);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(list, 1);
    layout->addWidget(note);
    return sidebar;
}

} // namespace

OstrelView::OstrelView(OstrelModel& model, const QColor& accent, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_header(new HeaderBar(accent, this))
    , m_banner(new ErrorBanner(this))
    , m_list(new ServerList(accent, this))
    , m_detail(new DetailPane(accent, this))
    , m_status(new StatusBar(this))
    , m_editor(new ProfileEditor(model, accent, this)) {
    setObjectName(QStringLiteral("ostrelView"));
    setMinimumSize(960, 680);
    setAutoFillBackground(true);
    // The accent tints the whole tree: selections, check marks and progress bars.
    QPalette colors = palette();
    colors.setColor(QPalette::Highlight,
                    ViewStyle::standingOut(
                        accent, {colors.color(QPalette::Window), colors.color(QPalette::Base)},
                        ViewStyle::graphicContrast));
    setPalette(colors);
    // The parts show the model before the splitter and the layouts first measure
    // them: measured once, with their final texts, and without what stays hidden.
    m_header->setAutoRefresh(m_model.autoRefresh());
    m_banner->setError(m_model.error());
    showBannerAction();
    m_status->setStatus(m_model.status());
    showList();
    showDetails();
    showBusy();

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->addWidget(makeSidebar(m_list, split));
    split->addWidget(m_detail);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 840});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_banner);
    layout->addWidget(ViewStyle::divider(this));
    layout->addWidget(split, 1);
    layout->addWidget(ViewStyle::divider(this));
    layout->addWidget(m_status);

    connectActions();
    connectModel();
    installShortcutKeys(*this, *m_list);
    new FocusRing(this);
}

void OstrelView::connectActions() {
    OstrelModel* model = &m_model;
    connect(m_header, &HeaderBar::autoRefreshToggled, model, &OstrelModel::setAutoRefresh);
    connect(m_header, &HeaderBar::cancelClicked, model, &OstrelModel::cancel);
    connect(m_header, &HeaderBar::refreshAllClicked, model, &OstrelModel::refreshAll);
    connect(m_header, &HeaderBar::addClicked, model, [model] { model->beginEdit(); });
    connect(m_banner, &ErrorBanner::dismissClicked, model,
            [model] { model->setError(std::nullopt); });
    connect(m_list, &ServerList::selectedIDChosen, model, &OstrelModel::setSelectedID);
    connect(m_detail->emptyState(), &EmptyState::addClicked, model,
            [model] { model->beginEdit(); });
    connect(m_detail->header(), &DetailHeader::editClicked, model, [model] {
        if (const auto selected = model->selected())
            model->beginEdit(*selected);
    });
    connect(m_detail->header(), &DetailHeader::refreshClicked, model,
            [model] { model->refreshSelected(false); });
    connect(m_detail->logs(), &LogSection::unitChosen, model, &OstrelModel::setSelectedUnit);
    connect(m_detail->logs(), &LogSection::readClicked, model, &OstrelModel::readLogs);
    connect(m_detail->footer(), &DetailFooter::recheckClicked, model,
            [model] { model->refreshSelected(true); });
    connect(m_detail->footer(), &DetailFooter::removeClicked, model, &OstrelModel::removeSelected);
}

void OstrelView::connectModel() {
    OstrelModel* model = &m_model;
    // Every change of the selection or the chosen unit, whoever made it, resets
    // what belongs to the old one. The initial values cause no signal.
    connect(model, &OstrelModel::selectedIDChanged, this, [model] { model->selectionChanged(); });
    connect(model, &OstrelModel::selectedUnitChanged, this, [model] { model->setLogs(QString()); });

    connect(model, &OstrelModel::profilesChanged, this, [this] {
        showList();
        showDetails();
        showBusy();
    });
    connect(model, &OstrelModel::selectedIDChanged, this, [this] {
        showSelection();
        showDetails();
        // Another server's details start at their title, wherever the last ones were.
        m_detail->scrollToTop();
    });
    connect(model, &OstrelModel::snapshotsChanged, this, &OstrelView::showSnapshot);
    connect(model, &OstrelModel::errorsChanged, this, &OstrelView::showErrors);
    connect(model, &OstrelModel::profileStateChanged, this, [this](const QUuid& id) {
        m_list->setRowState(id, m_model.snapshots(), m_model.errors(), m_model.messages());
    });
    connect(model, &OstrelModel::busyChanged, this, &OstrelView::showBusy);
    connect(model, &OstrelModel::autoRefreshChanged, this,
            [this] { m_header->setAutoRefresh(m_model.autoRefresh()); });
    connect(model, &OstrelModel::statusChanged, this,
            [this] { m_status->setStatus(m_model.status()); });
    connect(model, &OstrelModel::errorChanged, this,
            [this] { m_banner->setError(m_model.error()); });
    connect(model, &OstrelModel::accessQuestionOfferedChanged, this, &OstrelView::showBannerAction);
    connect(m_banner, &ErrorBanner::actionClicked, model, &OstrelModel::askAccessAgain);
    connect(model, &OstrelModel::selectedUnitChanged, this, &OstrelView::showUnits);
    connect(model, &OstrelModel::logsChanged, this,
            [this] { m_detail->logs()->setLogs(m_model.logs()); });
}

void OstrelView::showBannerAction() {
    m_banner->setAction(m_model.accessQuestionOffered()
                            ? std::make_optional(QStringLiteral("重新授权"))
                            : std::nullopt);
}

void OstrelView::showList() {
    m_list->setRows(m_model.profiles(), m_model.snapshots(), m_model.errors(), m_model.messages());
    showSelection();
}

void OstrelView::showSelection() {
    m_list->setSelectedID(m_model.selectedID());
}

void OstrelView::showDetails() {
    const std::optional<ServerProfile> selected = m_model.selected();
    // Filled before it is shown, so its first layout measures the final texts.
    if (selected) {
        m_detail->header()->setProfile(*selected);
        showErrors();
        showSnapshot();
        showUnits();
        m_detail->logs()->setLogs(m_model.logs());
    }
    m_detail->showDetails(selected.has_value());
}

// A cycle stores one snapshot after another; only the selected server's new one
// changes what the pane shows.
void OstrelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The keyboard starts where the work does: on the servers, or on the button that
    // adds the first one.
    if (m_model.profiles().isEmpty())
        m_detail->emptyState()->focusAddButton();
    else
        m_list->setFocus(Qt::OtherFocusReason);
    // After the first frame rather than inside it: the window appears no later, and
    // the work is done long before a first sample can arrive (a metric script alone
    // takes a second). The sample data is drawn in the first frame already and no
    // other comes, so there the warm-up would only cost.
    if (!m_model.preview())
        m_fontWarmup = std::make_unique<FontWarmup>(*this);
}

void OstrelView::showSnapshot() {
    std::optional<ServerSnapshot> snapshot = m_model.snapshot();
    if (snapshot == m_shownSnapshot)
        return;
    m_detail->sample()->setSnapshot(snapshot);
    m_shownSnapshot = std::move(snapshot);
}

void OstrelView::showErrors() {
    const std::optional<QUuid>& id = m_model.selectedID();
    const auto error = id ? m_model.errors().constFind(*id) : m_model.errors().cend();
    std::optional<QString> shown =
        error == m_model.errors().cend() ? std::nullopt : std::optional<QString>(*error);
    if (shown == m_shownError)
        return;
    m_detail->errorBox()->setError(shown);
    m_shownError = std::move(shown);
}

void OstrelView::showUnits() {
    const std::optional<ServerProfile> selected = m_model.selected();
    m_detail->logs()->setUnits(selected ? selected->units : QStringList(), m_model.selectedUnit());
}

void OstrelView::showBusy() {
    const bool busy = m_model.busy();
    if (busy)
        keepFocusOffDisabledControls();
    m_header->setState(busy, !m_model.profiles().isEmpty());
    m_detail->header()->setBusy(busy);
    m_detail->logs()->setBusy(busy);
    m_detail->footer()->setBusy(busy);
    m_status->setBusy(busy);
}

// Qt hands the focus of a control that is being disabled to the next one in the chain,
// the log box far down the pane, and the pane scrolls there: the title and the buttons
// the user just pressed slide away. The list is never disabled, and it is where the
// keyboard chooses servers.
void OstrelView::keepFocusOffDisabledControls() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !(qobject_cast<QPushButton*>(focus) || qobject_cast<QComboBox*>(focus)))
        return;
    if (m_header->isAncestorOf(focus) || m_detail->isAncestorOf(focus))
        m_list->setFocus(Qt::OtherFocusReason);
}
