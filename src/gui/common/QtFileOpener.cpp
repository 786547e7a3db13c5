/*
 * Opens local files through QDesktopServices on the main thread only. A worker calling open() adds
 * a Handover to the shared Channel's waiting list, posts serve() to the application object as a
 * queued call, and blocks on the condition variable until the handover holds an answer. serve()
 * runs on the main thread, takes its handover off the list and opens the file. shutDown() takes
 * every waiting handover at once, opens each one itself, and sets the flag that makes later
 * requests fail at once. Whichever of the two removes a handover from the list is the one that
 * answers it.
 */
#include "gui/common/QtFileOpener.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <QUrl>

namespace postwick::gui {

// One request. An empty `opened` means it has not been answered yet, and the waiting worker checks
// exactly that.
struct QtFileOpener::Handover {
    std::string path;
    std::optional<bool> opened;
};

// Shared with the calls posted to the main thread, which may run after the opener is gone.
struct QtFileOpener::Channel {
    std::mutex mutex;
    std::condition_variable answered;
    // Posted and not yet taken up by the main thread.
    std::vector<std::shared_ptr<Handover>> waiting;
    // Set by shutDown() and never cleared. After that, open() from a worker returns false without
    // posting anything.
    bool shutDown = false;
};

QtFileOpener::QtFileOpener()
    : m_channel(std::make_shared<Channel>())
{
}

QtFileOpener::~QtFileOpener()
{
    // Answers every worker still waiting, so none stays blocked. The Channel outlives the opener
    // in any queued calls that still hold it.
    shutDown();
}

bool QtFileOpener::open(const std::string& path)
{
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object, or when already on the main thread, the file is opened here.
    // Waiting for the main thread from the main thread would never return.
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        return openHere(path);
    }
    // The posted lambda holds its own shared pointers, so serve() can still run safely after the
    // opener is gone.
    const std::shared_ptr<Channel> channel = m_channel;
    auto handover = std::make_shared<Handover>(Handover{path, std::nullopt});
    {
        const std::lock_guard lock(channel->mutex);
        // This check and shutDown's swap take the same lock. So a request either lands in the list
        // before the swap takes it, or it sees the flag.
        if (channel->shutDown) {
            return false;
        }
        channel->waiting.push_back(handover);
    }
    QMetaObject::invokeMethod(
        app, [channel, handover] { serve(*channel, handover); }, Qt::QueuedConnection);
    std::unique_lock lock(channel->mutex);
    // All handovers share one condition variable, so each waiter checks its own answer. The same
    // check also covers spurious wakeups.
    channel->answered.wait(lock, [&] { return handover->opened.has_value(); });
    return *handover->opened;
}

void QtFileOpener::shutDown()
{
    std::vector<std::shared_ptr<Handover>> pending;
    {
        const std::lock_guard lock(m_channel->mutex);
        m_channel->shutDown = true;
        // The swap empties the list under the lock. A serve() that runs later for these handovers
        // finds nothing and does not open them a second time.
        pending.swap(m_channel->waiting);
    }
    for (const auto& handover : pending) {
        const bool opened = openHere(handover->path);
        const std::lock_guard lock(m_channel->mutex);
        handover->opened = opened;
    }
    // One notify_all after all the answers are set wakes every worker; each one then checks its
    // own handover.
    m_channel->answered.notify_all();
}

void QtFileOpener::serve(Channel& channel, const std::shared_ptr<Handover>& handover)
{
    {
        const std::lock_guard lock(channel.mutex);
        // Finding the handover still in the list is what makes this call, and not shutDown(), the
        // one that opens it.
        const auto found = std::find(channel.waiting.begin(), channel.waiting.end(), handover);
        if (found == channel.waiting.end()) {
            // The shutdown took it up already.
            return;
        }
        channel.waiting.erase(found);
    }
    const bool opened = openHere(handover->path);
    {
        const std::lock_guard lock(channel.mutex);
        handover->opened = opened;
    }
    channel.answered.notify_all();
}

bool QtFileOpener::openHere(const std::string& path)
{
    // Only an existing local file: the path is never read as a URL with a scheme of its own.
    const QFileInfo file(QString::fromStdString(path));
    // An empty path, a folder or a missing file gives false without asking the desktop.
    if (path.empty() || !file.isFile()) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

} // namespace postwick::gui
