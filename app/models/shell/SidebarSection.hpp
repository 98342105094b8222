// The entries of the main window's sidebar, in list order. An entry's raw text is its title and
// its identity; `sidebarSectionFromText` accepts exactly the raw texts.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace bramlet {

enum class SidebarSection { batchInstaller, installedPlugins };

inline constexpr std::array<SidebarSection, 2> allSidebarSections = {
    SidebarSection::batchInstaller, SidebarSection::installedPlugins};

std::string_view rawText(SidebarSection section);    // "Batch Installer", "Installed Plugins"
std::string_view symbolName(SidebarSection section); // "shippingbox", "slider.horizontal.3"
std::optional<SidebarSection> sidebarSectionFromText(std::string_view text);

// The screen the detail column shows for a selection: no selection shows the batch installer.
SidebarSection detailSection(std::optional<SidebarSection> selection);

} // namespace bramlet
