// Reads the system's fonts into Qt's font database on a thread of its own while the first window
// is built, rather than when its first text is measured: reading the font configuration is the
// largest single part of the start. The database is thread-safe; a text measured on the main
// thread meanwhile waits under the database's own lock for the reading, never does it twice.
// Made after the QGuiApplication, ended before it.
#pragma once

#include <thread>

namespace bramlet {

class FontDatabaseLoader {
public:
    FontDatabaseLoader();
    ~FontDatabaseLoader();
    FontDatabaseLoader(const FontDatabaseLoader&) = delete;
    FontDatabaseLoader& operator=(const FontDatabaseLoader&) = delete;

private:
    std::thread thread_;
};

} // namespace bramlet
