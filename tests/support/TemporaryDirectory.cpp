/*
 * Creates a uniquely named folder with mkdtemp under $TMPDIR, or /tmp when that is unset or empty.
 * The destructor removes the whole tree, ignoring errors so it never throws.
 */
#include "support/TemporaryDirectory.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace postwick::test {

TemporaryDirectory::TemporaryDirectory()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/postwick-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, which is why the buffer is writable.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    m_path = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace postwick::test
