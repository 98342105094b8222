/*
 * Lists the font families on a second thread purely for the loading this causes, discarding the
 * result.
 */
#include "app/ui/FontDatabaseLoader.hpp"

#include <QFontDatabase>
#include <QStringList>

namespace bramlet {

FontDatabaseLoader::FontDatabaseLoader() : thread_([] { QFontDatabase::families(); }) {}

// Destroying a std::thread that is still joinable ends the program, so this waits for it.
FontDatabaseLoader::~FontDatabaseLoader() {
    thread_.join();
}

} // namespace bramlet
