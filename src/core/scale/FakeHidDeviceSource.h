#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/scale/HidDeviceSource.h"

namespace postwick::scale {

// A scripted device source for tests: the listing, which paths fail to open, the reports
// each open device gives and its read errors. Safe to script from one thread while the
// scale watcher's worker uses it from another.
class FakeHidDeviceSource final : public HidDeviceSource {
public:
    FakeHidDeviceSource();

    // A listing entry on the scale usage page (0x8D).
    [[nodiscard]] static HidDeviceInfo scale(std::string path, std::string product = {});

    void setListing(std::vector<HidDeviceInfo> listing);
    // Opening `path` fails with `error` until allowed again.
    void failOpen(const std::string& path, std::string error);
    void allowOpen(const std::string& path);
    // The next read of the device at `path` gives `report` (reports queue up in order).
    void queueReport(const std::string& path, std::vector<std::uint8_t> report);
    // The next read of the device at `path` fails with `error`.
    void failNextRead(const std::string& path, std::string error);

    // Devices opened and not yet closed.
    [[nodiscard]] std::size_t openDevices() const;
    [[nodiscard]] std::size_t openCount(const std::string& path) const;

    [[nodiscard]] std::vector<HidDeviceInfo> enumerate() override;
    [[nodiscard]] std::unique_ptr<HidDevice> open(const std::string& path) override;

private:
    // A queued read: a report, or a read error's text.
    struct Read {
        std::vector<std::uint8_t> report;
        std::optional<std::string> error;
    };
    struct Script {
        std::mutex mutex;
        std::vector<HidDeviceInfo> listing;
        std::map<std::string, std::string> openErrors;
        std::map<std::string, std::vector<Read>> reads;
        std::map<std::string, std::size_t> opens;
        std::size_t openDevices = 0;
    };
    class Device;

    // Shared with the devices, which may outlive a source in a faulty test.
    std::shared_ptr<Script> m_script;
};

} // namespace postwick::scale
