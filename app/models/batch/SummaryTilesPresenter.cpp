/*
 * Builds the four summary tiles from a preview and figures worked out by the caller. The caption
 * made by skipSummaryText has the type of TileInputs::skipSummary, which statTiles places
 * unchanged under the first tile.
 */
#include "app/models/batch/SummaryTilesPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/base/ByteCountText.hpp"

#include <QStringList>

namespace bramlet::SummaryTilesPresenter {

// Only counts above zero add a part: 2 and 0 give "2 up-to-date skipped", while 0 and 0 with 5
// plans give "5 scanned". The plan count is used in that last case alone.
QString skipSummaryText(std::int64_t upToDateSkipCount, std::int64_t uncheckedFormatSkipCount,
                        std::size_t planCount) {
    QStringList parts;
    if (upToDateSkipCount >= 1) {
        parts << screenText("%1 up-to-date").arg(upToDateSkipCount);
    }
    if (uncheckedFormatSkipCount > 0) {
        parts << screenText("%1 unchecked format").arg(uncheckedFormatSkipCount);
    }
    if (parts.isEmpty()) {
        return screenText("%1 scanned").arg(static_cast<qulonglong>(planCount));
    }
    return screenText("%1 skipped").arg(parts.join(QStringLiteral(", ")));
}

// The tiles come back in a fixed order, so callers may rely on the index. An estimate below 1 byte
// shows a dash instead of a size, and a tint is set only for flagged items or when the preview may
// not fit.
std::array<Tile, 4> statTiles(const vessik::BatchPreview& preview, const TileInputs& inputs) {
    const auto flaggedCount = static_cast<qulonglong>(preview.flagged.size());
    // The outer braces open the std::array, the inner ones the plain array it holds.
    return {{
        {screenText("Ready to Install"),
         QString::number(static_cast<qulonglong>(inputs.installableCount)), inputs.skipSummary,
         std::nullopt},
        {screenText("Plugins to Verify"), QString::number(inputs.verifyCount),
         screenText("post-install on disk"), std::nullopt},
        {screenText("Needs Attention"), QString::number(flaggedCount),
         flaggedCount != 0 ? screenText("review required") : screenText("all clear"),
         flaggedCount != 0 ? std::optional(Tint::orange) : std::nullopt},
        {screenText("Disk Space"),
         preview.estimatedInstallBytes >= 1
             ? verbatim(vessik::formatGigabytes(preview.estimatedInstallBytes))
             : QStringLiteral("—"),
         screenText("%1 free").arg(verbatim(vessik::formatGigabytes(preview.freeDiskBytes))),
         preview.mayNotFit() ? std::optional(Tint::red) : std::nullopt},
    }};
}

} // namespace bramlet::SummaryTilesPresenter
