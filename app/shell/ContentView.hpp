// The main window's content: a split view whose sidebar lists the two screens (and carries the
// about footer) and whose detail column shows the screen picked. The view models belong to the
// application; the detail screen is made afresh on each switch, so its transient state (a
// drop-target highlight) starts over while the view models keep theirs.
#pragma once

#include "app/models/AppServices.hpp"
#include "app/models/shell/SidebarSection.hpp"

#include <QWidget>

#include <functional>
#include <optional>

class QListWidget;
class QVBoxLayout;

namespace bramlet {

class BatchInstallerViewModel;
class PluginAuditorViewModel;

class ContentView final : public QWidget {
    Q_OBJECT
public:
    ContentView(BatchInstallerViewModel& batchViewModel, PluginAuditorViewModel& auditorViewModel,
                AppServices services, std::function<void()> openAboutWindow,
                QWidget* parent = nullptr);

    std::optional<SidebarSection> selection() const { return selection_; }
    void setSelection(std::optional<SidebarSection> section);

    // The title the window shows for the detail.
    QString navigationTitle() const;
    QWidget* detail() const { return detail_; }
    BatchInstallerViewModel& batchViewModel() const { return batchViewModel_; }
    PluginAuditorViewModel& auditorViewModel() const { return auditorViewModel_; }
    const AppServices& services() const { return services_; }

    // Points of the split: the whole view and the sidebar's range.
    static constexpr QSize minimumContentSize{980, 620};
    static constexpr int sidebarMinimumWidth = 185;
    static constexpr int sidebarIdealWidth = 205;
    static constexpr int sidebarMaximumWidth = 240;

signals:
    void navigationTitleChanged(const QString& title);

private:
    QWidget* makeSidebar();
    QWidget* makeAboutButtonLabel();
    void showDetail(SidebarSection section);
    QWidget* makeScreen(SidebarSection section);

    BatchInstallerViewModel& batchViewModel_;
    PluginAuditorViewModel& auditorViewModel_;
    AppServices services_;
    std::function<void()> openAboutWindow_;
    std::optional<SidebarSection> selection_ = SidebarSection::batchInstaller;
    std::optional<SidebarSection> shown_;
    QListWidget* list_ = nullptr;
    QVBoxLayout* detailColumn_ = nullptr;
    QWidget* detail_ = nullptr;
};

} // namespace bramlet
