#pragma once

#include "ReraziDevara/App/FontWarmup.h"
#include "ReraziDevara/App/ViewStyle.h"
#include "core/records/ServerSnapshot.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

class DetailPane;
class ErrorBanner;
class HeaderBar;
class OstrelModel;
class ProfileEditor;
class ServerList;
class StatusBar;

// The whole content of the main window: a view of the model that redraws the parts
// a model signal names and sends every action straight to the model.
class OstrelView : public QWidget {
public:
    explicit OstrelView(OstrelModel& model, const QColor& accent = ViewStyle::defaultAccent(),
                        QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void connectActions();
    void connectModel();
    void showList();
    void showSelection();
    void showDetails();
    void showSnapshot();
    void showErrors();
    void showUnits();
    void showBusy();
    void showBannerAction();
    void keepFocusOffDisabledControls();

    OstrelModel& m_model;
    HeaderBar* m_header;
    ErrorBanner* m_banner;
    ServerList* m_list;
    DetailPane* m_detail;
    StatusBar* m_status;
    ProfileEditor* m_editor;
    // What the detail pane shows now, so that changes of other servers redraw nothing.
    std::optional<ServerSnapshot> m_shownSnapshot;
    std::optional<QString> m_shownError;
    bool m_shown = false;
    std::unique_ptr<FontWarmup> m_fontWarmup;
};
