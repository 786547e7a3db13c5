#pragma once

#include <memory>

#include "core/platform/FileOpener.h"

namespace postwick::gui {

// Opens a local file in the desktop's default application for its type. The desktop services
// belong to the main thread: a worker's request is handed to it, and the worker waits for the
// answer without holding the main thread (which may itself be waiting for its workers).
class QtFileOpener final : public platform::FileOpener {
public:
    QtFileOpener();
    ~QtFileOpener() override;
    QtFileOpener(const QtFileOpener&) = delete;
    QtFileOpener& operator=(const QtFileOpener&) = delete;

    bool open(const std::string& path) override;
    // The main loop has ended (main thread): opens the files that workers are still waiting
    // to hand over, and answers any later request with "not opened" at once.
    void shutDown();

private:
    struct Handover;
    struct Channel;

    static bool openHere(const std::string& path);
    static void serve(Channel& channel, const std::shared_ptr<Handover>& handover);

    std::shared_ptr<Channel> m_channel;
};

} // namespace postwick::gui
