/*
 * Plays back a test script through the HID source interface. All state lives in one mutex-guarded
 * Script, which the source and every device it opens share. open checks the scripted open errors,
 * counts the open and hands out a Device. Each read pops that path's next queued report or error,
 * and destroying the Device lowers the live count.
 */
#include "core/scale/FakeHidDeviceSource.h"

#include <algorithm>

#include "core/scale/HidError.h"
#include "core/scale/ScaleWatcher.h"

namespace postwick::scale {

class FakeHidDeviceSource::Device final : public HidDevice {
public:
    Device(std::shared_ptr<Script> script, std::string path)
        : m_script(std::move(script))
        , m_path(std::move(path))
    {
    }
    // Keeps openDevices at the number of live devices. The shared Script stays valid even after
    // the source is gone.
    ~Device() override
    {
        std::lock_guard lock(m_script->mutex);
        --m_script->openDevices;
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Never waits: the timeout is ignored, and an empty queue answers 0 at once, as a read that
    // timed out would.
    [[nodiscard]] std::size_t read(std::span<std::uint8_t> buffer, std::chrono::milliseconds /*timeout*/) override
    {
        std::lock_guard lock(m_script->mutex);
        auto& queue = m_script->reads[m_path];
        if (queue.empty()) {
            return 0;
        }
        // The entry is removed before any error is thrown, so a scripted failure happens once and
        // later reads carry on with the queue.
        const Read next = std::move(queue.front());
        queue.erase(queue.begin());
        if (next.error) {
            throw HidError(*next.error);
        }
        // A report longer than the buffer is cut to fit, and the rest is lost.
        const std::size_t length = std::min(next.report.size(), buffer.size());
        std::copy_n(next.report.begin(), length, buffer.begin());
        return length;
    }

private:
    std::shared_ptr<Script> m_script;
    std::string m_path;
};

FakeHidDeviceSource::FakeHidDeviceSource()
    : m_script(std::make_shared<Script>())
{
}

HidDeviceInfo FakeHidDeviceSource::scale(std::string path, std::string product)
{
    HidDeviceInfo info;
    info.path = std::move(path);
    info.usagePage = ScaleWatcher::scaleUsagePage;
    info.usage = 0x20;
    info.vendorId = 0x0922;
    info.productId = 0x8003;
    info.product = std::move(product);
    return info;
}

void FakeHidDeviceSource::setListing(std::vector<HidDeviceInfo> listing)
{
    std::lock_guard lock(m_script->mutex);
    m_script->listing = std::move(listing);
}

void FakeHidDeviceSource::failOpen(const std::string& path, std::string error)
{
    std::lock_guard lock(m_script->mutex);
    m_script->openErrors[path] = std::move(error);
}

void FakeHidDeviceSource::allowOpen(const std::string& path)
{
    std::lock_guard lock(m_script->mutex);
    m_script->openErrors.erase(path);
}

void FakeHidDeviceSource::queueReport(const std::string& path, std::vector<std::uint8_t> report)
{
    std::lock_guard lock(m_script->mutex);
    m_script->reads[path].push_back({std::move(report), std::nullopt});
}

void FakeHidDeviceSource::failNextRead(const std::string& path, std::string error)
{
    std::lock_guard lock(m_script->mutex);
    m_script->reads[path].push_back({{}, std::move(error)});
}

std::size_t FakeHidDeviceSource::openDevices() const
{
    std::lock_guard lock(m_script->mutex);
    return m_script->openDevices;
}

std::size_t FakeHidDeviceSource::openCount(const std::string& path) const
{
    std::lock_guard lock(m_script->mutex);
    const auto found = m_script->opens.find(path);
    return found == m_script->opens.end() ? 0 : found->second;
}

std::vector<HidDeviceInfo> FakeHidDeviceSource::enumerate()
{
    std::lock_guard lock(m_script->mutex);
    return m_script->listing;
}

std::unique_ptr<HidDevice> FakeHidDeviceSource::open(const std::string& path)
{
    std::lock_guard lock(m_script->mutex);
    // A scripted error throws before anything is counted, so openCount and openDevices reflect
    // only opens that succeeded.
    if (const auto error = m_script->openErrors.find(path); error != m_script->openErrors.end()) {
        throw HidError(error->second);
    }
    // opens only ever grows per path, while openDevices falls again as devices are destroyed.
    ++m_script->opens[path];
    ++m_script->openDevices;
    return std::make_unique<Device>(m_script, path);
}

} // namespace postwick::scale
