#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/SandboxProcess.h"

namespace postwick::test {

// A sandbox of the test's own whose update server stand-in serves the files of root.
class UpdatesSandbox final {
public:
    explicit UpdatesSandbox(const std::filesystem::path& root);

    // "http://127.0.0.1:<port>" + path
    [[nodiscard]] std::string url(const std::string& path) const;
    // Every request the stand-in received, "METHOD /path?query", oldest first.
    [[nodiscard]] std::vector<std::string> requests() const;
    // Lets a download held with ?hold=N go on.
    void release() const;

private:
    SandboxProcess m_process;
    std::string m_origin;
};

} // namespace postwick::test
