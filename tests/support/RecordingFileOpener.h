#pragma once

#include <string>
#include <vector>

#include "core/platform/FileOpener.h"

namespace postwick::test {

// Keeps every file it was asked to open; opens nothing.
class RecordingFileOpener final : public platform::FileOpener {
public:
    bool open(const std::string& path) override
    {
        m_opened.push_back(path);
        return m_succeeds;
    }
    void failFromNowOn() { m_succeeds = false; }
    [[nodiscard]] const std::vector<std::string>& opened() const { return m_opened; }

private:
    std::vector<std::string> m_opened;
    bool m_succeeds = true;
};

} // namespace postwick::test
