// The look of the auditor's status banner: its symbol and tint.
#pragma once

#include "app/models/Tint.hpp"

#include <QString>

namespace bramlet::AuditorStatusBannerPresenter {

struct BannerLook {
    QString symbol;
    Tint tint; // the symbol, and the row's fill at Theme::Opacity::errorFill
    friend bool operator==(const BannerLook&, const BannerLook&) = default;
};
BannerLook banner(bool isError);

} // namespace bramlet::AuditorStatusBannerPresenter
