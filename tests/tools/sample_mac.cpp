// Lays out the sample Mac that scripts/run starts the application on:
//   sample_mac <root> <user name>
// The root must not exist yet. It gets the stand-in tools, the plug-ins installed in the system
// and user folders at known versions and the vendor installers in
// "<root>/Users/<user>/Downloads/Installers" (tests/support/SampleMac.hpp), and is kept.
#include "tests/support/MacRoot.hpp"
#include "tests/support/SampleMac.hpp"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: sample_mac <root> <user name>\n";
        return 64;
    }
    try {
        const auto mac = bramlet::test::MacRoot::keptAt(argv[1], argv[2]);
        const auto installers = bramlet::test::SampleMac::build(*mac);
        std::cout << installers.string() << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "sample_mac: " << error.what() << "\n";
        return 1;
    }
}
