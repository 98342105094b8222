// Signs and notarizes test packages for the simulated Mac's pkgutil and spctl (the format is
// described in standins/common/PackageSignature.hpp).
//
//   XarSpec spec = ...;                                  // entries of the package
//   PackageSigner::sign(spec, TestCA::installer());       // TOC checksum + RSA signature
//   PackageSigner::write(dir / "Synth.pkg", spec, PackageSigner::notarized);
#pragma once

#include "tests/support/TestCA.hpp"
#include "tests/support/XarWriter.hpp"

#include <filesystem>
#include <string>

namespace bramlet::test::PackageSigner {

// Adds a TOC checksum (SHA-1 unless the description already asks for one) and the identity's
// signature with its certificate chain.
void sign(XarSpec& spec, const TestIdentity& identity);

// The notarization ticket trailer that binds to this archive's table of contents.
std::string notarizationTrailer(const XarImage& image,
                                const TestIdentity& signer = TestCA::notary());

enum Stapling { notStapled, notarized };

// Builds the archive, staples a ticket when asked, writes the file and returns the image
// (its `bytes` include the trailer).
XarImage write(const std::filesystem::path& path, const XarSpec& spec, Stapling stapling);

} // namespace bramlet::test::PackageSigner
