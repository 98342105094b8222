/*
 * A name passes only if the text after its prefix parses as a UUID and equals that UUID's own
 * toString() spelling exactly.
 */
#include "Vessik/protocol/RunFolderNames.hpp"

#include "Vessik/base/Uuid.hpp"

namespace vessik::RunFolderNames {

bool isRunFolderName(std::string_view name, const RunKind& kind) {
    if (!name.starts_with(kind.folderPrefix)) {
        return false;
    }
    const std::string_view uuid = name.substr(kind.folderPrefix.size());
    const auto parsed = Uuid::parse(uuid);
    return parsed && parsed->toString() == uuid;
}

} // namespace vessik::RunFolderNames
