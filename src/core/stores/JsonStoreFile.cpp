/*
 * Reads and atomically replaces one store file; an unreadable file is moved aside, and when that
 * move fails a flag blocks every write until a retry succeeds, so unusable content is never
 * overwritten.
 */
#include "core/stores/JsonStoreFile.h"

#include <utility>

#include "core/Error.h"
#include "core/platform/AppPaths.h"

namespace postwick::stores {

JsonStoreFile::JsonStoreFile(std::filesystem::path path)
    : m_path(std::move(path))
{
}

std::optional<std::string> JsonStoreFile::read()
{
    try {
        return platform::AppPaths::readFile(m_path);
    }
    catch (const Error&) {
        setAside();
        return std::nullopt;
    }
}

void JsonStoreFile::setAside()
{
    try {
        m_movedTo = platform::AppPaths::moveAside(m_path);
        m_mustMoveAside = false;
    }
    catch (const Error&) {
        // Tried again before the next write; until then nothing overwrites the file.
        m_mustMoveAside = true;
    }
}

bool JsonStoreFile::write(std::string_view text)
{
    // A move that failed earlier is retried first; writing is refused while the unusable file
    // still sits at the path.
    if (m_mustMoveAside) {
        setAside();
        if (m_mustMoveAside) {
            return false;
        }
    }
    try {
        platform::AppPaths::writeAtomically(m_path, text);
        return true;
    }
    catch (const Error&) {
        return false;
    }
}

} // namespace postwick::stores
