/*
 * Makes a fresh folder under TMPDIR, or under /tmp when that is unset or empty, removes it with
 * all its contents when the object dies, and lets a target empty it or write files into it between
 * inputs.
 */
#include "support/ScratchFolder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace postwick::fuzz {

ScratchFolder::ScratchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X's in place, so pattern ends up holding the path of the folder it
    // made.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/postwick-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

void ScratchFolder::clear() const
{
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
        std::filesystem::remove_all(entry.path());
    }
}

std::filesystem::path ScratchFolder::write(std::string_view name, std::string_view bytes) const
{
    const std::filesystem::path file = m_path / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("could not write " + file.string());
    }
    return file;
}

} // namespace postwick::fuzz
