// The batch screen's window-wide drop target: which drops are taken, and the highlight shown
// while an accepted drag hovers.
#pragma once

#include <QString>
#include <QUrl>

#include <vector>

namespace bramlet::DropHighlightPresenter {

// Only while an accepted drag hovers and no run is on.
bool showsDropHighlight(bool isDropTargeted, bool isInstalling);
QString dropHighlightText(bool hasInputs);

// The local files among the URLs a drag offers, in order; web links and other URLs are
// left out.
std::vector<QUrl> droppableFileURLs(const std::vector<QUrl>& offered);
// A drop is taken when no run is on and it offers at least one local file.
bool acceptsDrop(bool isInstalling, const std::vector<QUrl>& offered);

} // namespace bramlet::DropHighlightPresenter
