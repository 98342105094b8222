// Whether this build runs under AddressSanitizer, which pads every block and keeps freed ones in
// quarantine: a peak of memory under it says nothing about the code's own, so memory bounds are
// checked in normal builds only.
#pragma once

namespace bramlet::test {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRAMLET_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(BRAMLET_ADDRESS_SANITIZER)
inline constexpr bool addressSanitizer = true;
#else
inline constexpr bool addressSanitizer = false;
#endif

} // namespace bramlet::test
