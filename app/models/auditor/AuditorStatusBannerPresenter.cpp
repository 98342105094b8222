/*
 * Maps the error flag to the banner's symbol and tint: a red triangle for an error, a green
 * checkmark otherwise.
 */
#include "app/models/auditor/AuditorStatusBannerPresenter.hpp"

namespace bramlet::AuditorStatusBannerPresenter {

BannerLook banner(bool isError) {
    return isError ? BannerLook{"exclamationmark.triangle.fill", Tint::red}
                   : BannerLook{"checkmark.circle.fill", Tint::green};
}

} // namespace bramlet::AuditorStatusBannerPresenter
