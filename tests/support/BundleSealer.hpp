// Signs test bundles the way the simulated Mac's codesign expects (the seal format is described
// in standins/codesign/BundleSeal.hpp): a digest of every file and link of the bundle, an
// identifier and a certificate chain, and optionally a stapled notarization ticket.
//
//   BundleSealer::sign(bundle, &TestCA::application());  // Developer ID
//   BundleSealer::sign(bundle, nullptr);                  // ad hoc
//   BundleSealer::staple(bundle);                          // notarized
// Any change to the bundle after sign() breaks `codesign --verify`; staple() after a new sign().
#pragma once

#include "tests/support/TestCA.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace bramlet::test::BundleSealer {

// identity nullptr signs ad hoc. The identifier defaults to the bundle's CFBundleIdentifier,
// else the folder name without its extension.
void sign(const std::filesystem::path& bundle, const TestIdentity* identity,
          std::optional<std::string> identifier = std::nullopt);

// Staples a notarization ticket bound to the bundle's current signature.
void staple(const std::filesystem::path& bundle, const TestIdentity& signer = TestCA::notary());

} // namespace bramlet::test::BundleSealer
