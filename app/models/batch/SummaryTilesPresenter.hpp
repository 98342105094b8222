// The preview's summary tiles: what is ready to install and what the run leaves out, the plug-ins
// to verify, the items that need attention and the disk space.
#pragma once

#include "app/models/Tint.hpp"

#include "Vessik/model/BatchPreview.hpp"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace bramlet::SummaryTilesPresenter {

// The caption of "Ready to Install": "2 up-to-date, 1 unchecked format skipped", or
// "<plans> scanned" when nothing is left out.
QString skipSummaryText(std::int64_t upToDateSkipCount, std::int64_t uncheckedFormatSkipCount,
                        std::size_t planCount);

struct Tile {
    QString title;
    QString value;
    QString caption;
    std::optional<Tint> valueTint; // absent: the primary colour

    friend bool operator==(const Tile&, const Tile&) = default;
};

struct TileInputs {
    std::size_t installableCount = 0;
    std::int64_t verifyCount = 0;
    QString skipSummary;
};

// "Ready to Install", "Plugins to Verify", "Needs Attention", "Disk Space".
std::array<Tile, 4> statTiles(const vessik::BatchPreview& preview, const TileInputs& inputs);

} // namespace bramlet::SummaryTilesPresenter
