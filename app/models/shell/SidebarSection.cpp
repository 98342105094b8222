/*
 * Maps sidebar entries to their texts and symbols, and texts back to entries. The way back
 * searches with rawText, so both directions share one table of titles.
 */
#include "app/models/shell/SidebarSection.hpp"

namespace bramlet {

std::string_view rawText(SidebarSection section) {
    switch (section) {
    case SidebarSection::batchInstaller:
        return "Batch Installer";
    case SidebarSection::installedPlugins:
        return "Installed Plugins";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new entry is not handled.
    return {};
}

std::string_view symbolName(SidebarSection section) {
    switch (section) {
    case SidebarSection::batchInstaller:
        return "shippingbox";
    case SidebarSection::installedPlugins:
        return "slider.horizontal.3";
    }
    return {};
}

// The match is exact and case-sensitive, and an entry missing from allSidebarSections is never
// found.
std::optional<SidebarSection> sidebarSectionFromText(std::string_view text) {
    for (SidebarSection section : allSidebarSections) {
        if (rawText(section) == text) {
            return section;
        }
    }
    return std::nullopt;
}

SidebarSection detailSection(std::optional<SidebarSection> selection) {
    return selection.value_or(SidebarSection::batchInstaller);
}

} // namespace bramlet
