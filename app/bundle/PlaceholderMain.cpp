// Stands at Contents/MacOS/Bramlet until the windowed application exists: prints the runner
// that the application would find inside its own bundle, and fails when it is not there.
#include "app/coordinator/PrivilegedBatchCoordinator.hpp"

#include "Vessik/base/ResourceBundle.hpp"

#include <filesystem>
#include <iostream>
#include <unistd.h>

int main() {
    const std::filesystem::path helper =
        bramlet::PrivilegedBatchCoordinator::helperIn(vessik::ResourceBundle::mainBundle());
    std::cout << helper.string() << "\n";
    return ::access(helper.c_str(), X_OK) == 0 ? 0 : 1;
}
