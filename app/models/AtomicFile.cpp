/*
 * Turns the std::system_error thrown by the library's write into returned text; exceptions of
 * other types still reach the caller.
 */
#include "app/models/AtomicFile.hpp"

#include "Vessik/base/AtomicFile.hpp"

#include <system_error>

namespace bramlet {

std::optional<std::string> writeFileAtomically(const std::filesystem::path& path,
                                               std::string_view bytes) {
    try {
        vessik::AtomicFile::write(path, bytes, 0644);
    } catch (const std::system_error& error) {
        // The code's own message leaves out any context that what() would add.
        return error.code().message();
    }
    return std::nullopt;
}

} // namespace bramlet
