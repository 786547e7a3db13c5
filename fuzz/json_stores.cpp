// The local JSON files (sender profiles, custom boxes, the error log, a contact) as found
// on disk. The first byte picks the file. A store that loads what it finds must save it so
// that it loads again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/platform/AppPaths.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/FakeTime.h"
#include "core/platform/ManualExecutor.h"
#include "core/platform/MemorySettings.h"
#include "core/platform/Prompter.h"
#include "core/stores/BoxStore.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/PostalContact.h"
#include "core/stores/SenderStore.h"
#include "support/ScratchFolder.h"

namespace platform = postwick::platform;
namespace stores = postwick::stores;

namespace {

// The prompter drops every alert and never calls the callback, so the error log can never wait on
// a user.
class SilentPrompter final : public platform::Prompter {
public:
    void show(const platform::Alert&, std::function<void(int)>) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The folder is made once per process and cleared for each input, so files left by an earlier
    // input are never read.
    static const postwick::fuzz::ScratchFolder folder;
    // An empty input has no first byte to pick the file.
    if (size == 0) {
        return 0;
    }
    folder.clear();
    const platform::AppPaths paths(folder.path() / "data", folder.path() / "tmp");
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto config = platform::DeploymentConfig::defaults();

    // The first byte modulo 4 picks the file. For example, byte 6 gives case 2, the error log.
    switch (data[0] % 4) {
    case 0: {
        (void)folder.write("data/Postwick/sender_profiles.json", bytes);
        const platform::MemorySettings settings;
        const stores::SenderStore loaded(paths, settings, config);
        // A second store built over the same files must see the same profiles and default as the
        // first, whatever the first left on disk.
        const stores::SenderStore again(paths, settings, config);
        if (again.profiles() != loaded.profiles() || again.defaultID() != loaded.defaultID()) {
            std::abort();
        }
        break;
    }
    case 1: {
        const auto file = folder.write("data/Postwick/box_profiles.json", bytes);
        stores::BoxStore loaded(file);
        // An empty list has nothing to write back, so no round trip is checked.
        if (loaded.profiles().empty()) {
            break;
        }
        // The loaded list is written back through the store, and then a fresh store reads the file
        // again.
        loaded.setProfiles(loaded.profiles());
        const stores::BoxStore again(file);
        if (again.profiles() != loaded.profiles()) {
            std::abort();
        }
        break;
    }
    case 2: {
        (void)folder.write("data/Postwick/error_log.json", bytes);
        // Nothing here runs the queue, so work posted to the main queue stays pending.
        platform::ManualExecutor mainQueue;
        SilentPrompter prompter;
        const platform::FakeClock clock;
        const stores::ErrorLog log(paths, mainQueue, prompter, clock, config);
        (void)log.entries();
        break;
    }
    default: {
        // Because exceptions are turned off, invalid JSON yields a discarded value instead of
        // throwing.
        const auto json = nlohmann::json::parse(bytes, nullptr, false);
        if (!json.is_discarded()) {
            // Only postwick errors count as a refusal. Any other exception leaves the fuzzer entry
            // point.
            try {
                (void)json.get<stores::PostalContact>();
            }
            catch (const postwick::Error&) {
            }
        }
        break;
    }
    }
    return 0;
}
